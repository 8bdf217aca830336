// A streaming camera's live preview as an engine texture: a thread of its own fetches each frame
// into one buffer, converts it to RGBA (libyuv; MJPG with libturbojpeg) into the back one of two
// pixel buffers and tells the engine a frame is there; the engine's raster thread takes the front
// one. Nothing is allocated per frame (but inside libturbojpeg, for MJPG).
#pragma once

#include <flutter_texture_registrar.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "orvixsdk/orvixsdk.h"

namespace orvixsdk {

class PreviewTexture {
 public:
  // Registers the texture for frames in `format`; throws std::runtime_error when the format cannot
  // be shown or the engine refuses the texture.
  PreviewTexture(FlutterDesktopTextureRegistrarRef registrar, std::shared_ptr<OxCamera> camera, const OxFormat& format);
  // Stops the thread and unregisters the texture. It does not wait for the engine: what the
  // engine reads lives on until the engine confirms the unregistration.
  ~PreviewTexture();
  PreviewTexture(const PreviewTexture&) = delete;
  PreviewTexture& operator=(const PreviewTexture&) = delete;

  int64_t id() const { return id_; }

 private:
  // What the engine's raster thread reads: the two pixel buffers and which one is in front.
  struct Pixels {
    std::vector<uint8_t> buffers[2];
    std::mutex mutex;  // guards the four below
    int front = 0;
    bool taken = false;    // the engine reads the front buffer
    bool pending = false;  // the back buffer holds a newer frame, to swap in when the engine is done
    FlutterDesktopPixelBuffer shown{};
  };
  static const FlutterDesktopPixelBuffer* TakePixels(size_t width, size_t height, void* pixels);
  static void ReleasePixels(void* pixels);
  void Run();
  bool Convert(const uint8_t* frame, int size, uint8_t* rgba);

  FlutterDesktopTextureRegistrarRef registrar_;
  std::shared_ptr<OxCamera> camera_;
  OxFormat format_;
  std::vector<uint8_t> frame_;
  std::shared_ptr<Pixels> pixels_;
  void* jpeg_ = nullptr;  // the turbojpeg decoder, for MJPG
  int64_t id_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace orvixsdk
