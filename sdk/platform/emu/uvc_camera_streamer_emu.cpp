/*
 * Carries out the UVC streamer's device steps over an emulated camera. OpenDevice hands the camera
 * to the control, ProbeDevice opens the stream, RequestFrames starts it in the selected media
 * type, and WaitFrame or BorrowFrame with ReturnFrame take frames. streamOpen_ and started_ track
 * how far the stream has come, so CloseDevice stops and closes only an opened stream and
 * SelectMediaType restarts only a running one. Delivered and Failed turn the camera's frame reads
 * into FrameWait results.
 */
#include "platform/emu/uvc_camera_streamer_emu.h"

#include <chrono>
#include <optional>

namespace {

// Formats without an OX counterpart become OX_FORMAT_NONE; GetNativeMediaType still names them
// through PixelFormatName.
OX_IMAGE_FORMAT ToOxFormat(camemu::PixelFormat format) {
  switch (format) {
    case camemu::PixelFormat::YUY2: return OX_FORMAT_YUY2;
    case camemu::PixelFormat::UYVY: return OX_FORMAT_UYVY;
    case camemu::PixelFormat::NV12: return OX_FORMAT_NV12;
    case camemu::PixelFormat::MJPG: return OX_FORMAT_MJPG;
    default: return OX_FORMAT_NONE;
  }
}

// A frame the camera delivered, as the seam describes it.
FrameWait Delivered(const camemu::FrameResult& read, const uint8_t* data = nullptr) {
  // data stays null when the frame was copied into the caller's buffer; when borrowed, it points
  // into the camera's frame.
  FrameWait frame{FrameWait::Kind::Frame, kStatusOk, read.size};
  frame.sequence = read.sequence;
  frame.hostTimeUs = HostTimeUs(read.completed);  // at capture, not when the frame is handed out
  frame.deviceTimeUs = read.deviceTimeUs;
  frame.data = data;
  return frame;
}

// What a read that brought no frame means to the streamer.
FrameWait Failed(camemu::Status status) {
  using Kind = FrameWait::Kind;
  // Timeout and NotStreaming both mean no frame yet, with an OK status, so the streamer can wait
  // again; Gone fails the stream, Busy only this request.
  switch (status) {
    case camemu::Status::Gone: return {Kind::StreamFailed, kStatusDeviceInvalidated, 0};
    case camemu::Status::Busy: return {Kind::RequestFailed, kStatusAccessDenied, 0};
    case camemu::Status::Timeout:
    case camemu::Status::NotStreaming: return {Kind::Timeout, kStatusOk, 0};
    default: return {Kind::StreamFailed, kStatusFail, 0};
  }
}

}  // namespace

UVCCameraStreamerEmu::UVCCameraStreamerEmu(const CameraDeviceInfo& info, std::shared_ptr<camemu::Camera> camera)
    : camera_(std::move(camera)), control_(std::make_shared<UVCCameraControlEmu>(info)) {}

UVCCameraStreamerEmu::~UVCCameraStreamerEmu() {
  // SettleLoan runs first, so a frame lent out is dealt with before the stream is stopped and
  // closed.
  SettleLoan();
  CloseDevice();
}

PlatformStatus UVCCameraStreamerEmu::OpenDevice() {
  // A null or removed camera fails as invalidated; each open starts again from the first media
  // type.
  if (!camera_ || !camera_->Present()) return kStatusDeviceInvalidated;
  selected_ = 0;
  control_->SetVideoSource(camera_);
  return kStatusOk;
}

void UVCCameraStreamerEmu::CloseDevice() {
  // Does nothing before ProbeDevice or on a second close; both flags drop, so the next ProbeDevice
  // and RequestFrames start from scratch.
  if (!streamOpen_) return;
  camera_->StopStream();
  camera_->CloseStream();
  streamOpen_ = false;
  started_ = false;
}

PlatformStatus UVCCameraStreamerEmu::GetNativeMediaType(size_t index, NativeMediaType& type) {
  if (!camera_->Present()) return kStatusDeviceInvalidated;
  const auto types = camera_->MediaTypes();
  // With 3 media types, for example, index 3 ends the enumeration with kStatusNoMoreTypes.
  if (index >= types.size()) return kStatusNoMoreTypes;
  const camemu::MediaType& native = types[index];
  type = {ToOxFormat(native.format), std::string(camemu::PixelFormatName(native.format)), native.width,
          native.height, native.fpsNumerator, native.fpsDenominator, camemu::MaxFrameBytes(native)};
  return kStatusOk;
}

PlatformStatus UVCCameraStreamerEmu::SelectMediaType(size_t index) {
  // An index out of range leaves the previous selection in place.
  if (index >= camera_->MediaTypes().size()) return kStatusNoMoreTypes;
  selected_ = index;
  // As on the native backend, a running stream goes on in the new format rather than keeping the
  // old one until a restart.
  if (!started_) return kStatusOk;
  // started_ drops before the restart, so a failed RequestFrames leaves the stream counted as not
  // started.
  camera_->StopStream();
  started_ = false;
  return RequestFrames();
}

PlatformStatus UVCCameraStreamerEmu::ProbeDevice() {
  if (!camera_->Present()) return kStatusDeviceInvalidated;
  // A second probe of an open stream succeeds without opening it again.
  if (streamOpen_) return kStatusOk;
  switch (camera_->OpenStream()) {
    case camemu::Status::Ok: streamOpen_ = true; return kStatusOk;
    case camemu::Status::Busy: return kStatusAccessDenied;
    case camemu::Status::Gone: return kStatusDeviceInvalidated;
    default: return kStatusFail;
  }
}

PlatformStatus UVCCameraStreamerEmu::RequestFrames() {
  // started_ is set only when StartStream succeeds.
  switch (camera_->StartStream(selected_)) {
    case camemu::Status::Ok: started_ = true; return kStatusOk;
    case camemu::Status::Busy: return kStatusAccessDenied;
    case camemu::Status::Gone: return kStatusDeviceInvalidated;
    default: return kStatusFail;
  }
}

FrameWait UVCCameraStreamerEmu::WaitFrame(uint8_t* dst, size_t capacity, uint16_t timeoutMs) {
  using Kind = FrameWait::Kind;
  if (!camera_->Present()) return {Kind::RequestFailed, kStatusDeviceInvalidated, 0};
  // Only a Frame result holds a buffer, so only then is it given back.
  if (!dst) {
    // Only consume the frame: no need to copy it anywhere.
    const FrameWait frame = BorrowFrame(timeoutMs);
    if (frame.kind == Kind::Frame) ReturnFrame();
    return frame;
  }
  // `capacity` bounds the copy; a larger frame answers TooSmall, passing read.size on.
  const auto read = camera_->ReadFrame(std::span<uint8_t>(dst, capacity), std::chrono::milliseconds(timeoutMs));
  if (read.status == camemu::Status::Ok) return Delivered(read);
  if (read.status == camemu::Status::TooSmall) return {Kind::TooSmall, kStatusOk, read.size};
  return Failed(read.status);
}

FrameWait UVCCameraStreamerEmu::BorrowFrame(uint16_t timeoutMs) {
  if (!camera_->Present()) return {FrameWait::Kind::RequestFailed, kStatusDeviceInvalidated, 0};
  // The frame stays the camera's until ReturnFrame calls ReleaseFrame; the FrameWait's data points
  // into it until then.
  const auto view = camera_->AcquireFrame(std::chrono::milliseconds(timeoutMs));
  if (view.result.status == camemu::Status::Ok) return Delivered(view.result, view.data.data());
  return Failed(view.result.status);
}

void UVCCameraStreamerEmu::ReturnFrame() { camera_->ReleaseFrame(); }
