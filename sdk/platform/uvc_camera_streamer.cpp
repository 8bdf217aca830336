#include "platform/uvc_camera_streamer.h"

#include <fmt/format.h>

#include <thread>

#include "common/format_name.h"
#include "common/legacy_logger.h"
#include "common/logger.h"

namespace {

constexpr uint16_t kFirstFrameTimeoutMs = 2500;

std::string Describe(const NativeMediaType& type) {
  return fmt::format("Video: MF_MT_SUBTYPE={}, MF_MT_FRAME_SIZE=W: {} H: {}, MF_MT_FRAME_RATE={}/{}, ", type.subtype,
                     type.width, type.height, type.fpsNumerator, type.fpsDenominator);
}

}  // namespace

bool UVCCameraStreamer::Open() {
  std::lock_guard lock(mutex_);
  deviceOpen_ = OpenDevice() == kStatusOk;
  if (!deviceOpen_) OX_ERROR("Failed to initialize video device");
  return deviceOpen_;
}

int UVCCameraStreamer::GetFormatList(std::vector<OxFormat>& formats) {
  formats.clear();
  std::lock_guard lock(mutex_);
  if (!deviceOpen_) {
    OX_ERROR("VideoReader is NULL");
    return -1;
  }
  for (size_t i = 0;; ++i) {
    NativeMediaType type;
    const PlatformStatus status = GetNativeMediaType(i, type);
    if (status == kStatusNoMoreTypes) return 0;
    if (status != kStatusOk) return static_cast<int>(status);
    OX_TRACE("Descrpition: {}", Describe(type));
    const uint32_t fps = type.fpsDenominator ? type.fpsNumerator / type.fpsDenominator : 0;
    formats.push_back({static_cast<uint8_t>(i), type.width, type.height, static_cast<uint16_t>(fps), type.format});
  }
}

int UVCCameraStreamer::SetFormat(OxFormat format) {
  Lock lock(mutex_);
  SettleLoan(lock);  // a new format may free the buffers
  format_ = format;
  if (format.format < OX_FORMAT_YUY2 || format.format > OX_FORMAT_MJPG) {
    OX_ERROR("SetFormat failed: unknown image format {}", static_cast<int>(format.format));
    return -1;
  }
  OX_DEBUG("ConfigureDecoder: format: {}", orvix::FormatName(format.format));
  return ConfigureDecoder() == 0 ? 0 : -1;
}

int UVCCameraStreamer::ConfigureDecoder() {
  OX_TRACE("GetNativeMediaType MediaType: {}", format_.mediatypeIdx);
  if (!deviceOpen_) {
    OX_ERROR("VideoReader is NULL");
    return -1;
  }
  NativeMediaType type;
  if (GetNativeMediaType(format_.mediatypeIdx, type) != kStatusOk) {
    OX_ERROR("GetNativeMediaType failed: MediaType: {}", format_.mediatypeIdx);
    return -1;
  }
  if (type.width != format_.width || type.height != format_.height) {
    OX_ERROR("SetFrameSize Fail!");
    return -1;
  }
  if (SelectMediaType(format_.mediatypeIdx) != kStatusOk) return -1;
  maxFrameBytes_ = type.maxFrameBytes;
  return 0;
}

int UVCCameraStreamer::StartStreaming() {
  std::lock_guard lock(mutex_);
  if (!deviceOpen_) {
    OX_ERROR("VideoReader is NULL, cannot start streaming");
    return -1;
  }
  const PlatformStatus probe = ProbeDevice();
  if (probe != kStatusOk) {
    OX_ERROR("Camera may be in use by another application, errMsg = {}", StatusMessage(probe));
    if (IsBusyStatus(probe)) {
      OX_ERROR("Camera is being used by another application");
      return OX_CAPTURE_DEVICE_BUSY;
    }
    return -1;
  }
  if (maxFrameBytes_ == 0) {
    // Streaming the default type: the first native type.
    NativeMediaType type;
    if (GetNativeMediaType(0, type) == kStatusOk) maxFrameBytes_ = type.maxFrameBytes;
  }
  streaming_ = true;
  lastSequence_.reset();
  const PlatformStatus request = RequestFrames();
  if (request != kStatusOk) {
    OX_ERROR("ReadSample failed, errMsg = {}", StatusMessage(request));
    streaming_ = false;
    if (IsBusyStatus(request)) {
      OX_ERROR("Camera is being used by another application during ReadSample");
      return OX_CAPTURE_DEVICE_BUSY;
    }
    return static_cast<int>(request);
  }
  const FrameWait first = WaitFrame(nullptr, 0, kFirstFrameTimeoutMs);
  if (first.kind == FrameWait::Kind::Frame) {
    lastSequence_ = first.sequence;
    return 0;
  }
  OX_ERROR("Wait for sample failed or EOS reached");
  streaming_ = false;
  if (first.kind == FrameWait::Kind::EndOfStream) return 0x00000001;  // only end of stream: non-negative
  // The refusal of a camera another application holds may come only with the first sample.
  if ((first.kind == FrameWait::Kind::StreamFailed || first.kind == FrameWait::Kind::ReaderFailed) &&
      IsTakenStatus(first.status)) {
    OX_ERROR("Camera is being used by another application, errMsg = {}", StatusMessage(first.status));
    return OX_CAPTURE_DEVICE_BUSY;
  }
  return static_cast<int>(first.kind == FrameWait::Kind::Timeout ? kStatusWaitTimeout : first.status);
}

OX_CAPTURE_RESULT UVCCameraStreamer::GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) {
  return GetImageWithMetadata(buffer, size, timeoutMs, nullptr);
}

OX_CAPTURE_RESULT UVCCameraStreamer::ReadyToRead(Lock& lock, uint16_t timeoutMs) {
  if (!deviceOpen_) {
    OX_ERROR("VideoReader is NULL in ProcessSamples");
    return OX_CAPTURE_FAILED;
  }
  if (!streaming_) {
    // No request is outstanding, so nothing can arrive within the wait.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    OX_TRACE("Wait Sample Image Timeout {} ms", timeoutMs);
    return OX_CAPTURE_NO_FRAME;
  }
  ReclaimExpiredLoan();
  if (loan_.Out()) {
    OX_ERROR("Frame {} is still borrowed: return it before reading the next", loan_.Token());
    return OX_CAPTURE_FAILED;
  }
  return OX_CAPTURE_SUCCESS;
}

OX_CAPTURE_RESULT UVCCameraStreamer::GetImageWithMetadata(uint8_t* buffer, int* size, uint16_t timeoutMs,
                                                          OxFrameMetadata* metadata) {
  Lock lock(mutex_);
  if (const OX_CAPTURE_RESULT ready = ReadyToRead(lock, timeoutMs); ready != OX_CAPTURE_SUCCESS) return ready;
  if (!buffer) {
    OX_ERROR("GetImage FAILED, buffer is NULL");
    return OX_CAPTURE_FAILED;
  }
  const bool capacityGiven = size && *size > 0;
  const size_t capacity = capacityGiven ? static_cast<size_t>(*size) : maxFrameBytes_;
  const FrameWait wait = WaitFrame(buffer, capacity, timeoutMs);
  const OX_CAPTURE_RESULT result = Classify(wait, timeoutMs);
  if (result != OX_CAPTURE_SUCCESS) {
    if (wait.kind == FrameWait::Kind::TooSmall && size) *size = static_cast<int>(wait.size);
    OX_DEBUG("GetImage FAILED, ret = {}", static_cast<int>(result));
    return result;
  }
  const size_t expected = static_cast<size_t>(format_.width) * format_.height * 2;
  if (wait.size != expected) {
    OZ_TRACE("Buffer size is not correct! Buffer Size: %d, Expected Size: %d", static_cast<int>(wait.size),
             static_cast<int>(expected));
  }
  OX_TRACE("Raw data size: {}", wait.size);
  if (size) *size = static_cast<int>(wait.size);
  const OxFrameMetadata described = MetadataOf(wait);
  if (metadata) *metadata = described;
  return OX_CAPTURE_SUCCESS;
}

OX_CAPTURE_RESULT UVCCameraStreamer::BorrowImage(OxBorrowedFrame& frame, uint16_t timeoutMs, uint16_t holdMs) {
  Lock lock(mutex_);
  if (const OX_CAPTURE_RESULT ready = ReadyToRead(lock, timeoutMs); ready != OX_CAPTURE_SUCCESS) return ready;
  const FrameWait wait = BorrowFrame(timeoutMs);
  const OX_CAPTURE_RESULT result = Classify(wait, timeoutMs);
  if (result != OX_CAPTURE_SUCCESS) {
    OX_DEBUG("BorrowImage FAILED, ret = {}", static_cast<int>(result));
    return result;
  }
  frame.data = wait.data;
  frame.size = static_cast<int>(wait.size);
  frame.metadata = MetadataOf(wait);
  frame.token = loan_.Lend(std::chrono::milliseconds(holdMs));
  return OX_CAPTURE_SUCCESS;
}

int UVCCameraStreamer::ReturnImage(uint64_t token) {
  std::lock_guard lock(mutex_);
  ReclaimExpiredLoan();  // a loan ends at its time, not when the next read notices
  if (!loan_.Return(token)) {
    OX_ERROR("Frame {} is not out: never lent, already returned or taken back", token);
    return -1;
  }
  ReturnFrame();
  return 0;
}

void UVCCameraStreamer::ReclaimExpiredLoan() {
  if (!loan_.ReclaimExpired()) return;
  OX_WARN("Borrowed frame {} not returned within {} ms: taken back", loan_.Token(), loan_.Hold().count());
  ReturnFrame();
}

void UVCCameraStreamer::SettleLoan() {
  Lock lock(mutex_);
  SettleLoan(lock);
}

void UVCCameraStreamer::SettleLoan(Lock& lock) {
  if (!loan_.Settle(lock)) return;
  OX_WARN("Borrowed frame {} not returned within {} ms: taken back", loan_.Token(), loan_.Hold().count());
  ReturnFrame();
}

OxFrameMetadata UVCCameraStreamer::MetadataOf(const FrameWait& frame) {
  OxFrameMetadata metadata;
  metadata.sequence = frame.sequence;
  metadata.hostTimestampUs = frame.hostTimeUs;
  metadata.hasDeviceTimestamp = frame.deviceTimeUs.has_value();
  metadata.deviceTimestampUs = frame.deviceTimeUs.value_or(0);
  if (lastSequence_ && frame.sequence > *lastSequence_ + 1) {
    metadata.droppedFrames = static_cast<uint32_t>(frame.sequence - *lastSequence_ - 1);
  }
  lastSequence_ = frame.sequence;
  return metadata;
}

bool UVCCameraStreamer::AdmitFailureLog(const FrameWait& wait) {
  if (wait.status == kStatusDeviceInvalidated && !goneReported_) {
    goneReported_ = true;
    OX_ERROR("device gone");
  }
  uint64_t heldBack = 0;
  const uint64_t key = static_cast<uint64_t>(wait.kind) << 32 | static_cast<uint32_t>(wait.status);
  if (!failureLog_.Admit(key, heldBack)) return false;
  if (heldBack > 0) OX_ERROR("The same failure {} more times in the last second", heldBack);
  return true;
}

OX_CAPTURE_RESULT UVCCameraStreamer::Classify(const FrameWait& wait, uint16_t timeoutMs) {
  using Kind = FrameWait::Kind;
  if (wait.kind == Kind::Frame && wait.size > 0) {
    failureLog_.Reset();
    goneReported_ = false;
    return OX_CAPTURE_SUCCESS;
  }
  const bool log = AdmitFailureLog(wait);
  switch (wait.kind) {
    case Kind::Frame:
      return OX_CAPTURE_NO_FRAME;
    case Kind::TooSmall:
      if (log) OX_ERROR("Frame of {} bytes does not fit the buffer", wait.size);
      return OX_CAPTURE_FAILED;
    case Kind::RequestFailed:
      if (log) {
        OX_ERROR("ReadSample failed in ProcessSamples, errMsg = {}", StatusMessage(wait.status));
        if (wait.status == kStatusDeviceInvalidated) {
          OX_ERROR("Video recording device invalidated - camera may be disconnected or taken by another app");
        } else if (IsBusyStatus(wait.status)) {
          OX_ERROR("Camera access denied or invalid request - camera may be in use");
        }
      }
      return IsBusyStatus(wait.status) ? OX_CAPTURE_DEVICE_BUSY : static_cast<OX_CAPTURE_RESULT>(wait.status);
    case Kind::ReaderFailed:
      // Nothing more comes until the stream is stopped and started again.
      if (log) OX_ERROR("The stream has stopped: {}; stop and start it again", StatusMessage(wait.status));
      return IsTakenStatus(wait.status) ? OX_CAPTURE_DEVICE_BUSY : OX_CAPTURE_FAILED;
    case Kind::Timeout:
    case Kind::EndOfStream:
    case Kind::StreamFailed:
      break;
  }
  OX_TRACE("Wait Sample Image Timeout {} ms", timeoutMs);
  if (wait.kind == Kind::StreamFailed && wait.status == kStatusHwStartFailed) {
    if (log) OZ_ERROR("MF_E_HW_MFT_FAILED_START_STREAMING: OZ_ERROR=%d", OX_CAPTURE_DEVICE_BUSY);
    return OX_CAPTURE_DEVICE_BUSY;
  }
  if (wait.kind == Kind::StreamFailed && wait.status == kStatusDevicePreempted) {
    if (log) OZ_ERROR("MF_E_VIDEO_RECORDING_DEVICE_PREEMPTED: OZ_ERROR=%d", OX_CAPTURE_DEVICE_BUSY);
    return OX_CAPTURE_DEVICE_BUSY;
  }
  if (wait.kind == Kind::StreamFailed && wait.status == kStatusDeviceInvalidated) {
    if (log) OZ_ERROR("MF_E_VIDEO_RECORDING_DEVICE_INVALIDATED: OZ_ERROR=%d", OX_CAPTURE_FAILED);
    return OX_CAPTURE_FAILED;
  }
  if (log) OZ_ERROR("m_hrStatus=0x%x, OZ_ERROR=%d", static_cast<unsigned>(wait.status), 0);
  return OX_CAPTURE_NO_FRAME;
}

int UVCCameraStreamer::StopStreaming() {
  Lock lock(mutex_);
  SettleLoan(lock);
  // Control transfers wait while the device is re-initialised.
  std::lock_guard controlLock(GetCameraControl()->Mutex());
  streaming_ = false;
  lastSequence_.reset();
  format_ = {};
  maxFrameBytes_ = 0;
  CloseDevice();
  deviceOpen_ = OpenDevice() == kStatusOk;
  if (!deviceOpen_) {
    OX_ERROR("Failed to reinitialize VideoDevice");
    return -1;
  }
  return 0;
}
