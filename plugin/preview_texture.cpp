#include "preview_texture.h"

#include <libyuv.h>
#include <turbojpeg.h>

#include <chrono>
#include <stdexcept>

namespace orvixsdk {

namespace {

// Frames wait at most this long, so that a stop is never held up longer.
constexpr uint16_t kFrameWaitMs = 100;

}  // namespace

PreviewTexture::PreviewTexture(FlutterDesktopTextureRegistrarRef registrar, std::shared_ptr<OxCamera> camera,
                               const OxFormat& format)
    : registrar_(registrar), camera_(std::move(camera)), format_(format) {
  const size_t pixels = size_t{format.width} * format.height;
  if (pixels == 0) throw std::runtime_error("Format has no pixels");
  if (format.format == OX_FORMAT_MJPG) {
    jpeg_ = tjInitDecompress();
    if (!jpeg_) throw std::runtime_error("No JPEG decoder");
  } else if (format.format != OX_FORMAT_YUY2 && format.format != OX_FORMAT_UYVY && format.format != OX_FORMAT_NV12) {
    throw std::runtime_error("Format cannot be previewed");
  }
  frame_.resize(pixels * 3);  // what every format of a frame needs, as the frame exports size it
  pixels_ = std::make_shared<Pixels>();
  for (auto& buffer : pixels_->buffers) buffer.assign(pixels * 4, 0);
  pixels_->shown.width = format.width;
  pixels_->shown.height = format.height;
  pixels_->shown.release_callback = ReleasePixels;
  pixels_->shown.release_context = pixels_.get();
  FlutterDesktopTextureInfo info{};
  info.type = kFlutterDesktopPixelBufferTexture;
  info.pixel_buffer_config.callback = TakePixels;
  info.pixel_buffer_config.user_data = pixels_.get();
  id_ = FlutterDesktopTextureRegistrarRegisterExternalTexture(registrar_, &info);
  if (id_ < 0) {
    if (jpeg_) tjDestroy(jpeg_);
    throw std::runtime_error("The engine refused the texture");
  }
  thread_ = std::thread(&PreviewTexture::Run, this);
}

// Waiting for the engine's confirmation could wait for ever: the Windows engine confirms on its
// platform thread, which may be waiting for this camera's worker. The pixels go with the
// confirmation instead.
PreviewTexture::~PreviewTexture() {
  stopping_ = true;
  thread_.join();
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(
      registrar_, id_, [](void* pixels) { delete static_cast<std::shared_ptr<Pixels>*>(pixels); },
      new std::shared_ptr<Pixels>(std::move(pixels_)));
  if (jpeg_) tjDestroy(jpeg_);
}

const FlutterDesktopPixelBuffer* PreviewTexture::TakePixels(size_t, size_t, void* data) {
  auto* pixels = static_cast<Pixels*>(data);
  std::lock_guard lock(pixels->mutex);
  pixels->taken = true;
  pixels->shown.buffer = pixels->buffers[pixels->front].data();
  return &pixels->shown;
}

void PreviewTexture::ReleasePixels(void* data) {
  auto* pixels = static_cast<Pixels*>(data);
  std::lock_guard lock(pixels->mutex);
  pixels->taken = false;
  if (pixels->pending) {
    pixels->front ^= 1;
    pixels->pending = false;
  }
}

void PreviewTexture::Run() {
  while (!stopping_) {
    int size = static_cast<int>(frame_.size());
    const auto status = OxGetImage(camera_, frame_.data(), &size, kFrameWaitMs);
    if (status != OX_CAPTURE_SUCCESS || size <= 0) {
      // Not streaming, or unplugged: wait as a frame would have, until stopped.
      if (status != OX_CAPTURE_NO_FRAME) std::this_thread::sleep_for(std::chrono::milliseconds(kFrameWaitMs));
      continue;
    }
    Pixels& pixels = *pixels_;
    int back;
    {
      std::lock_guard lock(pixels.mutex);
      if (pixels.pending) continue;  // the engine has not taken the last frame yet: this one is dropped
      back = pixels.front ^ 1;
    }
    if (!Convert(frame_.data(), size, pixels.buffers[back].data())) continue;
    {
      std::lock_guard lock(pixels.mutex);
      if (pixels.taken) {
        pixels.pending = true;
      } else {
        pixels.front = back;
      }
    }
    FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(registrar_, id_);
  }
}

// RGBA bytes, as pixel-buffer textures take them (libyuv's "ABGR").
bool PreviewTexture::Convert(const uint8_t* frame, int size, uint8_t* rgba) {
  const int width = format_.width;
  const int height = format_.height;
  const int stride = width * 4;
  switch (format_.format) {
    case OX_FORMAT_YUY2:
      if (size < width * height * 2) return false;
      return libyuv::YUY2ToARGB(frame, width * 2, rgba, stride, width, height) == 0 &&
             libyuv::ARGBToABGR(rgba, stride, rgba, stride, width, height) == 0;
    case OX_FORMAT_UYVY:
      if (size < width * height * 2) return false;
      return libyuv::UYVYToARGB(frame, width * 2, rgba, stride, width, height) == 0 &&
             libyuv::ARGBToABGR(rgba, stride, rgba, stride, width, height) == 0;
    case OX_FORMAT_NV12:
      if (size < width * height * 3 / 2) return false;
      return libyuv::NV12ToABGR(frame, width, frame + width * height, width, rgba, stride, width, height) == 0;
    case OX_FORMAT_MJPG:
      return tjDecompress2(jpeg_, frame, static_cast<unsigned long>(size), rgba, width, stride, height, TJPF_RGBA, 0) == 0;
    case OX_FORMAT_NONE:
      break;
  }
  return false;
}

}  // namespace orvixsdk
