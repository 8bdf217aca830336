#include "platform/emu/uvc_camera_streamer_emu.h"

#include <chrono>

namespace {

OX_IMAGE_FORMAT ToOxFormat(camemu::PixelFormat format) {
  switch (format) {
    case camemu::PixelFormat::YUY2: return OX_FORMAT_YUY2;
    case camemu::PixelFormat::UYVY: return OX_FORMAT_UYVY;
    case camemu::PixelFormat::NV12: return OX_FORMAT_NV12;
    case camemu::PixelFormat::MJPG: return OX_FORMAT_MJPG;
    default: return OX_FORMAT_NONE;
  }
}

}  // namespace

UVCCameraStreamerEmu::UVCCameraStreamerEmu(const CameraDeviceInfo& info, std::shared_ptr<camemu::Camera> camera)
    : UVCCameraStreamer(std::make_shared<UVCCameraControlEmu>(info)), camera_(std::move(camera)) {
  control_ = std::static_pointer_cast<UVCCameraControlEmu>(GetCameraControl());
  InitializeDevice();
}

UVCCameraStreamerEmu::~UVCCameraStreamerEmu() { CloseDevice(); }

PlatformStatus UVCCameraStreamerEmu::OpenDevice() {
  if (!camera_ || !camera_->Present()) return kStatusDeviceInvalidated;
  selected_ = 0;
  control_->SetVideoSource(camera_);
  return kStatusOk;
}

void UVCCameraStreamerEmu::CloseDevice() {
  if (!streamOpen_) return;
  camera_->StopStream();
  camera_->CloseStream();
  streamOpen_ = false;
}

PlatformStatus UVCCameraStreamerEmu::GetNativeMediaType(size_t index, NativeMediaType& type) {
  if (!camera_->Present()) return kStatusDeviceInvalidated;
  const auto types = camera_->MediaTypes();
  if (index >= types.size()) return kStatusNoMoreTypes;
  const camemu::MediaType& native = types[index];
  type = {ToOxFormat(native.format), std::string(camemu::PixelFormatName(native.format)), native.width,
          native.height, native.fpsNumerator, native.fpsDenominator, camemu::MaxFrameBytes(native)};
  return kStatusOk;
}

PlatformStatus UVCCameraStreamerEmu::SelectMediaType(size_t index) {
  if (index >= camera_->MediaTypes().size()) return kStatusNoMoreTypes;
  selected_ = index;
  return kStatusOk;
}

PlatformStatus UVCCameraStreamerEmu::ProbeDevice() {
  if (!camera_->Present()) return kStatusDeviceInvalidated;
  if (streamOpen_) return kStatusOk;
  switch (camera_->OpenStream()) {
    case camemu::Status::Ok: streamOpen_ = true; return kStatusOk;
    case camemu::Status::Busy: return kStatusAccessDenied;
    case camemu::Status::Gone: return kStatusDeviceInvalidated;
    default: return kStatusFail;
  }
}

PlatformStatus UVCCameraStreamerEmu::RequestFrames() {
  switch (camera_->StartStream(selected_)) {
    case camemu::Status::Ok: return kStatusOk;
    case camemu::Status::Busy: return kStatusAccessDenied;
    case camemu::Status::Gone: return kStatusDeviceInvalidated;
    default: return kStatusFail;
  }
}

FrameWait UVCCameraStreamerEmu::WaitFrame(uint8_t* dst, size_t capacity, uint16_t timeoutMs) {
  using Kind = FrameWait::Kind;
  if (!camera_->Present()) return {Kind::RequestFailed, kStatusDeviceInvalidated, 0};
  const auto read = camera_->ReadFrame(std::span<uint8_t>(dst, dst ? capacity : 0),
                                       std::chrono::milliseconds(timeoutMs));
  switch (read.status) {
    case camemu::Status::Ok: return {Kind::Frame, kStatusOk, read.size};
    case camemu::Status::TooSmall:
      // Without a destination the caller only wanted to know that a frame arrived.
      return dst ? FrameWait{Kind::TooSmall, kStatusOk, read.size} : FrameWait{Kind::Frame, kStatusOk, read.size};
    case camemu::Status::Gone: return {Kind::StreamFailed, kStatusDeviceInvalidated, 0};
    case camemu::Status::Busy: return {Kind::RequestFailed, kStatusAccessDenied, 0};
    case camemu::Status::Timeout:
    case camemu::Status::NotStreaming: return {Kind::Timeout, kStatusOk, 0};
    case camemu::Status::Stall: break;
  }
  return {Kind::StreamFailed, kStatusFail, 0};
}
