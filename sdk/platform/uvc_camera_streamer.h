// The streaming state machine every backend shares: format selection, the first frame of
// StartStreaming, classified GetImage results and messages, StopStreaming re-initialisation.
// Backends supply the device primitives.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/repeat_limiter.h"
#include "platform/camera_streamer.h"
#include "platform/frame_loan.h"
#include "platform/platform_status.h"

// One native media type as the device lists it.
struct NativeMediaType {
  OX_IMAGE_FORMAT format = OX_FORMAT_NONE;
  std::string subtype;  // the device's own name of the pixel format
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t fpsNumerator = 0;
  uint32_t fpsDenominator = 1;
  size_t maxFrameBytes = 0;  // largest frame the type can produce
};

// A time of the host's monotonic clock as frames are stamped with it, in microseconds.
inline uint64_t HostTimeUs(std::chrono::steady_clock::time_point time) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count());
}

// How a wait for a frame ended.
struct FrameWait {
  enum class Kind {
    Frame,          // copied into the destination; `size` bytes
    Timeout,        // nothing within the wait
    EndOfStream,    // the stream ended
    RequestFailed,  // the device refused to deliver (taken or unplugged); `status` says why
    StreamFailed,   // the stream reported a failure; `status` says which
    ReaderFailed,   // the stream stopped for good until it is started again; `status` says why
    TooSmall,       // the frame (of `size` bytes) does not fit the destination
  };
  Kind kind = Kind::Timeout;
  PlatformStatus status = kStatusOk;
  size_t size = 0;
  // Of a frame:
  uint64_t sequence = 0;                    // the stream's frame number
  uint64_t hostTimeUs = 0;                  // monotonic clock at capture (HostTimeUs)
  std::optional<uint64_t> deviceTimeUs{};   // where the device stamps its frames
  const uint8_t* data = nullptr;            // BorrowFrame: the frame in place
};

class UVCCameraStreamer : public CameraStreamer {
 public:
  // A backend's streamer with its video device open, or null (the failure logged) when the
  // device cannot be opened: there is no half-made streamer. Backends make their constructors
  // private and befriend this class.
  template <class Streamer, class... Args>
  static std::unique_ptr<CameraStreamer> Create(Args&&... args) {
    std::unique_ptr<UVCCameraStreamer> streamer(new Streamer(std::forward<Args>(args)...));
    return streamer->Open() ? std::move(streamer) : nullptr;
  }

  OX_CAPTURE_RESULT GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) override;
  OX_CAPTURE_RESULT GetImageFd(int*, uint16_t) override { return OX_CAPTURE_FAILED; }
  int ReleaseImageFd(int) override { return -1; }
  int GetFormatList(std::vector<OxFormat>& formats) override;
  int SetFormat(OxFormat format) override;
  int StartStreaming() override;
  int StopStreaming() override;
  OX_CAPTURE_RESULT GetImageWithMetadata(uint8_t* buffer, int* size, uint16_t timeoutMs,
                                         OxFrameMetadata* metadata) override;
  OX_CAPTURE_RESULT BorrowImage(OxBorrowedFrame& frame, uint16_t timeoutMs, uint16_t holdMs) override;
  int ReturnImage(uint64_t token) override;

 protected:
  UVCCameraStreamer() = default;

  // Device primitives.
  virtual PlatformStatus OpenDevice() = 0;   // (re)initialise the video device
  virtual void CloseDevice() = 0;            // release it (stream stopped, buffers freed)
  // Native type `index`, or kStatusNoMoreTypes past the end.
  virtual PlatformStatus GetNativeMediaType(size_t index, NativeMediaType& type) = 0;
  virtual PlatformStatus SelectMediaType(size_t index) = 0;
  // Checks that the device can stream now (not held by another application, still present).
  virtual PlatformStatus ProbeDevice() = 0;
  // Starts frame delivery with the selected (or the default) media type.
  virtual PlatformStatus RequestFrames() = 0;
  // Waits for a frame newer than the last one and copies it once into `dst`; a null `dst` only
  // consumes the frame.
  virtual FrameWait WaitFrame(uint8_t* dst, size_t capacity, uint16_t timeoutMs) = 0;
  // As WaitFrame, but keeps the frame in the device's buffer (FrameWait::data) until ReturnFrame.
  virtual FrameWait BorrowFrame(uint16_t timeoutMs) = 0;
  virtual void ReturnFrame() = 0;

  // Derived destructors call this before they let go of their buffers: a lent frame is never
  // freed under its reader before its time is over.
  void SettleLoan();

 private:
  using Lock = std::unique_lock<std::mutex>;

  bool Open();
  OX_CAPTURE_RESULT Classify(const FrameWait& wait, uint16_t timeoutMs);
  // Logs a failed wait: a run of the same failure at most once a second, a lost device once.
  bool AdmitFailureLog(const FrameWait& wait);
  // The checks before a frame is read; OX_CAPTURE_SUCCESS when one may be. Lets go of `lock`
  // for the wait of a stream that is not running.
  OX_CAPTURE_RESULT ReadyToRead(Lock& lock, uint16_t timeoutMs);
  void ReclaimExpiredLoan();
  void SettleLoan(Lock& lock);
  OxFrameMetadata MetadataOf(const FrameWait& frame);
  int ConfigureDecoder();

  // The application may read frames on one thread while others start, stop or reformat the
  // stream. One lock covers the stream's state below and every device primitive, a frame wait
  // included: the device has one request outstanding at a time, and a stop never frees buffers
  // under a reader.
  std::mutex mutex_;
  OxFormat format_{};
  size_t maxFrameBytes_ = 0;
  bool streaming_ = false;
  bool deviceOpen_ = false;  // false after a failed re-open at StopStreaming
  std::optional<uint64_t> lastSequence_;  // of the last frame handed out in this stream
  FrameLoan loan_;
  orvix::RepeatLimiter failureLog_;
  bool goneReported_ = false;
};
