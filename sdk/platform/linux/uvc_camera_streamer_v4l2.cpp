/*
 * Drives one V4L2 capture node through opening, format choice, memory-mapped buffer setup and
 * streaming, and hands out the newest filled buffer on each wait. OpenDevice reads the node's
 * media types and passes the handle to the shared control. SelectMediaType or ProbeDevice applies
 * a type, AcquireBuffers maps the driver's buffers, and RequestFrames queues them and starts the
 * stream. WaitFrame and BorrowFrame poll the node, drain every filled buffer, keep the newest and
 * give the rest back at once; a borrowed buffer stays out of the queue until ReturnFrame. A failed
 * requeue is held in requeueStatus_ and ends every later wait until the stream starts again.
 */
#include "platform/linux/uvc_camera_streamer_v4l2.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/logger.h"
#include "platform/linux/v4l2_mmap_buffers.h"
#include "platform/linux/sysfs_usb_device.h"

namespace {

using Kind = FrameWait::Kind;
using Clock = std::chrono::steady_clock;


// Whole seconds are scaled before the microseconds are added; for example, 2 s and 500 us give
// 2000500.
uint64_t Microseconds(const timeval& time) {
  return static_cast<uint64_t>(time.tv_sec) * 1000000u + static_cast<uint64_t>(time.tv_usec);
}

// The driver's capture time when it is on the monotonic clock, else the time the frame was taken
// from the driver.
uint64_t CaptureTimeUs(const v4l2_buffer& buffer, Clock::time_point dequeued) {
  // The timestamp type is a field inside the flags, so it is compared as a whole after masking
  // rather than tested as a single bit.
  if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
    return Microseconds(buffer.timestamp);
  }
  return HostTimeUs(dequeued);
}

}  // namespace

// The control is made once per streamer and is handed out by GetCameraControl even before a node
// is open; OpenDevice gives it the handle later.
UVCCameraStreamerV4L2::UVCCameraStreamerV4L2(const CameraDeviceInfo& info, V4L2Node node,
                                             std::shared_ptr<VideoDeviceIo> io)
    : node_(std::move(node)), io_(std::move(io)), control_(std::make_shared<UVCCameraControlV4L2>(info)) {}

UVCCameraStreamerV4L2::~UVCCameraStreamerV4L2() {
  SettleLoan();
  CloseDevice();
}

// Members change only after every check has passed, so a failed open leaves the streamer as it
// was.
PlatformStatus UVCCameraStreamerV4L2::OpenDevice() {
  PlatformStatus status = kStatusOk;
  auto device = V4L2DeviceHandle::Open(io_, node_.devicePath, status);
  if (!device) {
    OX_ERROR("Cannot open {}: {}", node_.devicePath, StatusMessage(status));
    return status;
  }
  if ((status = CheckCaptureNode(*device)) != kStatusOk) {
    OX_ERROR("{} is not a video capture node: {}", node_.devicePath, StatusMessage(status));
    return status;
  }
  std::vector<V4L2MediaType> types;
  if ((status = EnumerateMediaTypes(*device, types)) != kStatusOk) {
    OX_ERROR("Cannot list the media types of {}: {}", node_.devicePath, StatusMessage(status));
    return status;
  }
  device_ = std::move(device);
  types_ = std::move(types);
  // Indices into the new type list start unselected, and a requeue failure from an earlier session
  // no longer blocks waits.
  selected_.reset();
  requeueStatus_ = kStatusOk;
  control_->SetVideoSource(device_, sysfs::ExtensionUnitOf(node_.sysfsDirectory, node_.sysfsRoot));
  // Null when the camera has no usable metadata node; frames then carry no device time.
  metadata_ = UvcMetadataStream::Open(io_, node_);
  return kStatusOk;
}

void UVCCameraStreamerV4L2::CloseDevice() {
  // ReleaseBuffers and the unmapping use device_, so nothing may run without it.
  if (!device_) return;
  ReleaseBuffers();
  metadata_.reset();
  // The node itself closes when the control lets go of it too: at the next OpenDevice, or with
  // the control when the camera closes.
  device_.reset();
  types_.clear();
  selected_.reset();
}

PlatformStatus UVCCameraStreamerV4L2::GetNativeMediaType(size_t index, NativeMediaType& type) {
  // Callers can enumerate types until this status comes back.
  if (index >= types_.size()) return kStatusNoMoreTypes;
  type = types_[index].type;
  return kStatusOk;
}

PlatformStatus UVCCameraStreamerV4L2::SelectMediaType(size_t index) {
  if (!device_) return kStatusInvalidRequest;
  if (index >= types_.size()) return kStatusNoMoreTypes;
  // The driver refuses a new format while buffers of the old one exist; a running stream goes on
  // in the new format.
  const bool hadBuffers = !buffers_.empty();
  const bool wasStreaming = streamOn_;
  // This also stops the stream. If ApplyMediaType then fails, the node is left stopped with no
  // buffers and selected_ keeps its old index.
  ReleaseBuffers();
  PlatformStatus status = ApplyMediaType(types_[index]);
  if (status != kStatusOk) return status;
  selected_ = index;
  // Buffers are mapped again only if they existed before, so a format chosen before ProbeDevice
  // stays cheap.
  if (hadBuffers && (status = AcquireBuffers()) != kStatusOk) return status;
  return wasStreaming ? StartQueue() : kStatusOk;
}

PlatformStatus UVCCameraStreamerV4L2::ApplyMediaType(const V4L2MediaType& type) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = type.type.width;
  format.fmt.pix.height = type.type.height;
  format.fmt.pix.pixelformat = type.pixelFormat;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (const int result = device_->Ioctl(VIDIOC_S_FMT, &format); result < 0) {
    OX_ERROR("VIDIOC_S_FMT {} {}x{} failed: {}", type.type.subtype, type.type.width, type.type.height,
             StatusMessage(V4L2Status(-result)));
    return V4L2Status(-result);
  }
  const auto& chosen = format.fmt.pix;
  // S_FMT succeeds even when the driver adjusts the request to the nearest size or format it
  // supports, so the returned fields are compared with the request.
  if (chosen.width != type.type.width || chosen.height != type.type.height || chosen.pixelformat != type.pixelFormat) {
    OX_ERROR("The driver chose {}x{} instead of {} {}x{}", chosen.width, chosen.height, type.type.subtype,
             type.type.width, type.type.height);
    return kStatusFail;
  }
  // A type without a frame interval keeps whatever rate the driver already has.
  if (type.interval.numerator == 0 || type.interval.denominator == 0) return kStatusOk;
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parameters.parm.capture.timeperframe = type.interval;
  // A driver that cannot set a rate streams at the one it has.
  if (const int result = device_->Ioctl(VIDIOC_S_PARM, &parameters); result < 0 && result != -ENOTTY) {
    OX_ERROR("VIDIOC_S_PARM {}/{} s failed: {}", type.interval.numerator, type.interval.denominator,
             StatusMessage(V4L2Status(-result)));
    return V4L2Status(-result);
  }
  return kStatusOk;
}

PlatformStatus UVCCameraStreamerV4L2::ProbeDevice() {
  if (!device_) return kStatusInvalidRequest;
  // A second probe while buffers are mapped changes nothing.
  if (!buffers_.empty()) return kStatusOk;
  if (!selected_) {
    // Streaming without SetFormat uses the first native type, whose size the caller budgets for.
    if (types_.empty()) return kStatusFail;
    // A nonzero status tests true here, so kStatusOk ends this branch without returning.
    if (const PlatformStatus status = ApplyMediaType(types_.front())) return status;
    selected_ = 0;
  }
  return AcquireBuffers();
}

PlatformStatus UVCCameraStreamerV4L2::AcquireBuffers() {
  v4l2_requestbuffers request = v4l2_mmap::Request(V4L2_BUF_TYPE_VIDEO_CAPTURE, v4l2_mmap::kBufferCount);
  // The driver may grant a different count than asked; the granted count is read back from
  // request.count.
  if (const int result = device_->Ioctl(VIDIOC_REQBUFS, &request); result < 0) return V4L2Status(-result);
  // Set at once, so ReleaseBuffers frees the driver's allocation even when a later mapping fails.
  buffersRequested_ = true;
  // For example, if the driver grants more than kMaxBuffers, the extra buffers are neither mapped
  // nor ever queued.
  const uint32_t count = std::min(request.count, v4l2_mmap::kMaxBuffers);
  for (uint32_t i = 0; i < count; ++i) {
    v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_VIDEO_CAPTURE, i);
    const int result = device_->Ioctl(VIDIOC_QUERYBUF, &buffer);
    void* data = result < 0 ? nullptr : device_->Mmap(buffer.length, buffer.m.offset);
    if (!data) {
      ReleaseBuffers();
      // A failed QUERYBUF reports the driver's error; a failed mmap is reported as out of memory.
      return result < 0 ? V4L2Status(-result) : StatusFromErrno(ENOMEM);
    }
    buffers_.push_back({static_cast<uint8_t*>(data), buffer.length});
  }
  // A driver that grants zero buffers leaves nothing to stream into.
  if (buffers_.empty()) {
    ReleaseBuffers();
    return StatusFromErrno(ENOMEM);
  }
  return kStatusOk;
}

void UVCCameraStreamerV4L2::ReleaseBuffers() {
  // The stream is stopped before unmapping so the driver no longer fills these buffers; REQBUFS
  // with a count of 0 then frees its own allocation.
  StopQueue();
  for (const MappedBuffer& buffer : buffers_) device_->Munmap(buffer.data, buffer.length);
  buffers_.clear();
  if (!buffersRequested_) return;
  v4l2_requestbuffers none = v4l2_mmap::Request(V4L2_BUF_TYPE_VIDEO_CAPTURE, 0);
  device_->Ioctl(VIDIOC_REQBUFS, &none);
  buffersRequested_ = false;
}

PlatformStatus UVCCameraStreamerV4L2::RequestFrames() {
  // Buffers exist only after ProbeDevice or a SelectMediaType that kept them.
  if (!device_ || buffers_.empty()) return kStatusInvalidRequest;
  return StartQueue();
}

PlatformStatus UVCCameraStreamerV4L2::StartQueue() {
  if (streamOn_) return kStatusOk;
  int result = 0;
  // Each mapped buffer is queued before STREAMON; the first failure stops the loop and skips
  // STREAMON.
  for (uint32_t i = 0; i < buffers_.size() && result == 0; ++i) {
    v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_VIDEO_CAPTURE, i);
    result = device_->Ioctl(VIDIOC_QBUF, &buffer);
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (result == 0) result = device_->Ioctl(VIDIOC_STREAMON, &type);
  if (result < 0) {
    // STREAMOFF also takes back the buffers queued so far.
    device_->Ioctl(VIDIOC_STREAMOFF, &type);
    return V4L2Status(-result);
  }
  streamOn_ = true;
  // A new stream starts with no pending requeue failure.
  requeueStatus_ = kStatusOk;
  // Frames come as before without their device times.
  if (metadata_ && !metadata_->Start()) metadata_.reset();
  return kStatusOk;
}

void UVCCameraStreamerV4L2::StopQueue() {
  // Cleared even when the stream is already off, so ReturnFrame never requeues a buffer from an
  // earlier queue.
  lent_.reset();  // STREAMOFF takes back every buffer
  if (!streamOn_) return;
  if (metadata_) metadata_->Stop();
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  device_->Ioctl(VIDIOC_STREAMOFF, &type);
  streamOn_ = false;
}

FrameWait UVCCameraStreamerV4L2::WaitFrame(uint8_t* dst, size_t capacity, uint16_t timeoutMs) {
  return Await(dst, capacity, timeoutMs, false);
}

FrameWait UVCCameraStreamerV4L2::BorrowFrame(uint16_t timeoutMs) { return Await(nullptr, 0, timeoutMs, true); }

void UVCCameraStreamerV4L2::ReturnFrame() {
  if (!lent_) return;
  Requeue(*lent_);
  lent_.reset();
}

FrameWait UVCCameraStreamerV4L2::Await(uint8_t* dst, size_t capacity, uint16_t timeoutMs, bool lend) {
  // The failure stays until StartQueue clears it, so every wait reports it.
  if (requeueStatus_ != kStatusOk) return {Kind::RequestFailed, requeueStatus_, 0};
  if (!streamOn_) return {Kind::RequestFailed, kStatusInvalidRequest, 0};
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Rounding up keeps, for example, 0.4 ms left as a 1 ms poll instead of 0. Once the deadline
    // has passed, the poll returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int waitMs = static_cast<int>(std::max<decltype(left)>(left, 0));
    short revents = 0;
    const int ready = device_->Poll(POLLIN, waitMs, revents);
    // An interrupted poll retries with the time left; if that was already 0, the wait counts as a
    // timeout.
    if (ready == -EINTR) {
      if (waitMs == 0) return {Kind::Timeout, kStatusOk, 0};
      continue;
    }
    if (ready < 0) return {Kind::StreamFailed, V4L2Status(-ready), 0};
    if (ready == 0) return {Kind::Timeout, kStatusOk, 0};
    const FrameWait taken = TakeNewest(dst, capacity, revents, lend);
    // Only spoiled buffers so far: wait on for a good one while time is left.
    if (taken.kind != Kind::Timeout || waitMs == 0) return taken;
  }
}

// Buffers are dequeued without blocking; -EAGAIN means the driver has no more filled buffers. Each
// older good buffer goes back as soon as a newer one arrives, so stale frames are dropped. With 4
// mapped buffers, at most 8 dequeues are made.
FrameWait UVCCameraStreamerV4L2::TakeNewest(uint8_t* dst, size_t capacity, short revents, bool lend) {
  std::optional<v4l2_buffer> newest;
  // Every buffer the driver filled since the last wait; a driver that never runs dry is cut off
  // after two rounds of buffers.
  for (size_t taken = 0; taken < 2 * buffers_.size(); ++taken) {
    v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_VIDEO_CAPTURE, 0);
    const int result = device_->Ioctl(VIDIOC_DQBUF, &buffer);
    if (result == -EAGAIN) break;
    if (result < 0) {
      // The one buffer still held goes back before the failure is reported.
      if (newest) Requeue(newest->index);
      return {Kind::StreamFailed, V4L2Status(-result), 0};
    }
    if (buffer.index >= buffers_.size()) continue;  // not a buffer we mapped
    // A buffer marked as an error or carrying no data is returned at once and never reported.
    if ((buffer.flags & V4L2_BUF_FLAG_ERROR) || buffer.bytesused == 0) {
      Requeue(buffer.index);
      continue;
    }
    if (newest) Requeue(newest->index);
    newest = buffer;
  }
  if (!newest) {
    // With nothing dequeued, an error or hang-up on the node is a stream failure; otherwise only
    // spoiled buffers came, and Await may wait again.
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) return {Kind::StreamFailed, kStatusFail, 0};
    return {Kind::Timeout, kStatusOk, 0};
  }
  const MappedBuffer& mapped = buffers_[newest->index];
  // bytesused is capped to the mapped length, so copies never read past the mapping.
  const size_t size = std::min<size_t>(newest->bytesused, mapped.length);
  FrameWait result{Kind::Frame, kStatusOk, size};
  result.sequence = newest->sequence;
  // When the driver gives no monotonic time, the dequeue time is used, taken before the copy so
  // copying does not delay it.
  result.hostTimeUs = CaptureTimeUs(*newest, Clock::now());  // before the copy
  if (metadata_) result.deviceTimeUs = metadata_->DeviceTimeUs(newest->sequence);
  // A buffer too small gets nothing, but the result still carries the size, sequence and times;
  // the buffer is still lent or requeued as usual.
  if (dst && size > capacity) {
    result.kind = Kind::TooSmall;
  } else if (dst) {
    std::memcpy(dst, mapped.data, size);
  }
  if (lend) {
    // The pointer stays valid until ReturnFrame or until StopQueue takes every buffer back.
    result.data = mapped.data;
    lent_ = newest->index;
  } else {
    Requeue(newest->index);
  }
  return result;
}

void UVCCameraStreamerV4L2::Requeue(uint32_t index) {
  v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_VIDEO_CAPTURE, index);
  const int result = device_->Ioctl(VIDIOC_QBUF, &buffer);
  // Only the first failure is logged and kept; later ones are dropped until StartQueue clears the
  // status.
  if (result < 0 && requeueStatus_ == kStatusOk) {
    OX_ERROR("VIDIOC_QBUF {} failed: {}", index, StatusMessage(V4L2Status(-result)));
    requeueStatus_ = V4L2Status(-result);
  }
}
