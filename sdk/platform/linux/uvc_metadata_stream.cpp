/*
 * Reads UVC payload-header metadata from a V4L2 metadata node next to a camera's video node, so
 * video frames can carry the device's presentation time in microseconds. Open finds the first
 * sibling node that accepts the UVC metadata format and takes the clock rate from the descriptors.
 * Start maps and queues that node's buffers. DeviceTimeUs first drains every ready buffer into a
 * ring of stamps, converting each PTS through PresentationClock, and then looks up the frame's
 * sequence number. The streamer calls Start and Stop alongside its own stream.
 */
#include "platform/linux/uvc_metadata_stream.h"

#include <endian.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "common/logger.h"
#include "platform/linux/sysfs_usb_device.h"
#include "platform/linux/v4l2_mmap_buffers.h"

namespace {

// The driver's receive time and USB frame number before each payload header.
constexpr size_t kBlockPrefix = offsetof(uvc_meta_buf, length);
// A header's length and flags bytes, then the PTS.
constexpr size_t kPtsOffset = 2;
constexpr size_t kPtsSize = 4;

// The device capabilities are used when present, because the plain capabilities cover every node
// of the device. The driver may replace a format it does not support, so the returned format is
// checked.
bool IsUvcMetadataNode(const V4L2DeviceHandle& device) {
  v4l2_capability caps{};
  if (device.Ioctl(VIDIOC_QUERYCAP, &caps) < 0) return false;
  const uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  if (!(deviceCaps & V4L2_CAP_META_CAPTURE) || !(deviceCaps & V4L2_CAP_STREAMING)) return false;
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_META_CAPTURE;
  format.fmt.meta.dataformat = V4L2_META_FMT_UVC;
  return device.Ioctl(VIDIOC_S_FMT, &format) == 0 && format.fmt.meta.dataformat == V4L2_META_FMT_UVC;
}

}  // namespace

// Each block is the driver's prefix followed by one payload header of `length` bytes, and the next
// block starts right after it. For example, a header of length 12 with the PTS flag has its PTS in
// bytes 2 to 5 of the header.
std::optional<uint32_t> PresentationTimeOf(std::span<const uint8_t> buffer) {
  size_t offset = 0;
  // offset never exceeds the buffer size, since each step adds at most the bytes left.
  while (buffer.size() - offset >= kBlockPrefix + kPtsOffset) {
    const auto block = buffer.subspan(offset + kBlockPrefix);
    const size_t length = block[0];
    const uint8_t flags = block[1];
    // A header shorter than its own length and flags bytes, or one running past the data, ends the
    // scan.
    if (length < kPtsOffset || length > block.size()) break;
    if ((flags & UVC_STREAM_PTS) && length >= kPtsOffset + kPtsSize) {
      uint32_t pts = 0;
      std::memcpy(&pts, block.data() + kPtsOffset, kPtsSize);
      return le32toh(pts);
    }
    offset += kBlockPrefix + length;
  }
  return std::nullopt;
}

uint64_t PresentationClock::Microseconds(uint32_t pts) {
  // The unsigned 32-bit difference carries across a wrap. For example, a last value of 0xFFFFFFF0
  // and a pts of 0x10 add 32 ticks.
  if (last_) ticks_ += static_cast<uint32_t>(pts - *last_);
  else ticks_ = pts;
  last_ = pts;
  // Whole seconds and the remainder are scaled apart, so ticks_ is never multiplied by a million
  // as a whole. For example, at 1000 Hz, 2500 ticks give 2000000 + 500000 = 2500000 us.
  return ticks_ / frequencyHz_ * 1000000u + ticks_ % frequencyHz_ * 1000000u / frequencyHz_;
}

std::unique_ptr<UvcMetadataStream> UvcMetadataStream::Open(const std::shared_ptr<VideoDeviceIo>& io,
                                                           const V4L2Node& video) {
  const auto clockHz = sysfs::ClockFrequencyOf(video.sysfsDirectory, video.sysfsRoot);
  // Without a clock rate, ticks cannot be turned into microseconds, so no stream is made.
  if (!clockHz) return nullptr;  // times without a rate mean nothing
  const std::filesystem::path devices = std::filesystem::path(video.devicePath).parent_path();
  // Sibling names are resolved in the directory that holds the video node's path.
  for (const std::string& name : sysfs::SiblingNodesOf(video.sysfsDirectory, video.sysfsRoot)) {
    const std::string path = (devices / name).string();
    PlatformStatus status = kStatusOk;
    auto device = V4L2DeviceHandle::Open(io, path, status);
    if (device && IsUvcMetadataNode(*device)) {
      OX_DEBUG("Frame times from {} ({} Hz)", path, *clockHz);
      return std::unique_ptr<UvcMetadataStream>(new UvcMetadataStream(std::move(device), path, *clockHz));
    }
  }
  return nullptr;
}

UvcMetadataStream::~UvcMetadataStream() { Stop(); }

bool UvcMetadataStream::Start() {
  if (streaming_) return true;
  // A failed mapping skips queuing and STREAMON and goes straight to the cleanup below.
  int result = Acquire() ? 0 : -ENOMEM;
  for (uint32_t i = 0; i < buffers_.size() && result == 0; ++i) {
    v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_META_CAPTURE, i);
    result = device_->Ioctl(VIDIOC_QBUF, &buffer);
  }
  int type = V4L2_BUF_TYPE_META_CAPTURE;
  if (result == 0) result = device_->Ioctl(VIDIOC_STREAMON, &type);
  if (result < 0) {
    OX_WARN("No frame times from {}: {}", path_, StatusMessage(V4L2Status(-result)));
    Release();
    return false;
  }
  streaming_ = true;
  // Stamps and tick counts from an earlier run are cleared, so they are never matched against the
  // new stream's sequence numbers.
  clock_.Reset();
  stamps_.fill(std::nullopt);
  return true;
}

void UvcMetadataStream::Stop() {
  Release();
  streaming_ = false;
}

bool UvcMetadataStream::Acquire() {
  v4l2_requestbuffers request = v4l2_mmap::Request(V4L2_BUF_TYPE_META_CAPTURE, v4l2_mmap::kBufferCount);
  if (device_->Ioctl(VIDIOC_REQBUFS, &request) < 0) return false;
  // The granted count is capped at kMaxBuffers, as in the video stream. A failed mapping leaves
  // the buffers mapped so far for Release.
  for (uint32_t i = 0; i < std::min(request.count, v4l2_mmap::kMaxBuffers); ++i) {
    v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_META_CAPTURE, i);
    void* data = device_->Ioctl(VIDIOC_QUERYBUF, &buffer) < 0 ? nullptr : device_->Mmap(buffer.length, buffer.m.offset);
    if (!data) return false;
    buffers_.push_back({static_cast<uint8_t*>(data), buffer.length});
  }
  return !buffers_.empty();
}

void UvcMetadataStream::Release() {
  int type = V4L2_BUF_TYPE_META_CAPTURE;
  // STREAMOFF only when streaming; the unmapping and the freeing with a count of 0 also run after
  // a failed Start.
  if (streaming_) device_->Ioctl(VIDIOC_STREAMOFF, &type);
  for (const Mapped& buffer : buffers_) device_->Munmap(buffer.data, buffer.length);
  buffers_.clear();
  v4l2_requestbuffers none = v4l2_mmap::Request(V4L2_BUF_TYPE_META_CAPTURE, 0);
  device_->Ioctl(VIDIOC_REQBUFS, &none);
}

void UvcMetadataStream::Collect() {
  // Every buffer ready now; a driver that never runs dry is cut off after two rounds.
  for (size_t taken = 0; taken < 2 * buffers_.size(); ++taken) {
    v4l2_buffer buffer = v4l2_mmap::Buffer(V4L2_BUF_TYPE_META_CAPTURE, 0);
    // Any failure, including no buffer being ready, ends the drain.
    if (device_->Ioctl(VIDIOC_DQBUF, &buffer) < 0) return;
    if (buffer.index >= buffers_.size()) continue;
    const Mapped& mapped = buffers_[buffer.index];
    // A buffer marked as an error yields no stamp but is still queued again.
    const auto pts = (buffer.flags & V4L2_BUF_FLAG_ERROR)
                         ? std::nullopt
                         : PresentationTimeOf({mapped.data, std::min<size_t>(buffer.bytesused, mapped.length)});
    if (pts) {
      // The ring overwrites its oldest stamp, so only the most recent frames can be matched.
      stamps_[nextStamp_] = Stamp{buffer.sequence, clock_.Microseconds(*pts)};
      nextStamp_ = (nextStamp_ + 1) % stamps_.size();
    }
    if (device_->Ioctl(VIDIOC_QBUF, &buffer) < 0) return;
  }
}

std::optional<uint64_t> UvcMetadataStream::DeviceTimeUs(uint32_t sequence) {
  if (!streaming_) return std::nullopt;
  // Pending buffers are drained first, so a frame just dequeued from the video node can find its
  // stamp.
  Collect();
  // A linear search by sequence number; the video frame's sequence is matched directly against the
  // metadata buffers' sequences.
  for (const auto& stamp : stamps_) {
    if (stamp && stamp->sequence == sequence) return stamp->timeUs;
  }
  return std::nullopt;
}
