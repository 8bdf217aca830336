#include "preview_texture.h"

#include <libyuv.h>
#include <turbojpeg.h>

#include <chrono>
#include <future>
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
  for (auto& buffer : pixels_) buffer.assign(pixels * 4, 0);
  shown_.width = format.width;
  shown_.height = format.height;
  shown_.release_callback = ReleasePixels;
  shown_.release_context = this;
  FlutterDesktopTextureInfo info{};
  info.type = kFlutterDesktopPixelBufferTexture;
  info.pixel_buffer_config.callback = TakePixels;
  info.pixel_buffer_config.user_data = this;
  id_ = FlutterDesktopTextureRegistrarRegisterExternalTexture(registrar_, &info);
  if (id_ < 0) {
    if (jpeg_) tjDestroy(jpeg_);
    throw std::runtime_error("The engine refused the texture");
  }
  thread_ = std::thread(&PreviewTexture::Run, this);
}

PreviewTexture::~PreviewTexture() {
  stopping_ = true;
  thread_.join();
  std::promise<void> unregistered;
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(
      registrar_, id_, [](void* done) { static_cast<std::promise<void>*>(done)->set_value(); }, &unregistered);
  unregistered.get_future().wait();
  if (jpeg_) tjDestroy(jpeg_);
}

const FlutterDesktopPixelBuffer* PreviewTexture::TakePixels(size_t, size_t, void* self) {
  auto* texture = static_cast<PreviewTexture*>(self);
  std::lock_guard lock(texture->mutex_);
  texture->taken_ = true;
  texture->shown_.buffer = texture->pixels_[texture->front_].data();
  return &texture->shown_;
}

void PreviewTexture::ReleasePixels(void* self) {
  auto* texture = static_cast<PreviewTexture*>(self);
  std::lock_guard lock(texture->mutex_);
  texture->taken_ = false;
  if (texture->pending_) {
    texture->front_ ^= 1;
    texture->pending_ = false;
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
    int back;
    {
      std::lock_guard lock(mutex_);
      if (pending_) continue;  // the engine has not taken the last frame yet: this one is dropped
      back = front_ ^ 1;
    }
    if (!Convert(frame_.data(), size, pixels_[back].data())) continue;
    {
      std::lock_guard lock(mutex_);
      if (taken_) {
        pending_ = true;
      } else {
        front_ = back;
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
