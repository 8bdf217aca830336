// The driver-owned (mmap) buffers of a V4L2 queue, as the video and the metadata streams ask for them.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>

namespace v4l2_mmap {

// Enough to keep the driver filling one buffer while the caller reads another.
constexpr uint32_t kBufferCount = 4;
// A driver may hand out more buffers than asked; we map no more than this.
constexpr uint32_t kMaxBuffers = 32;

inline v4l2_buffer Buffer(v4l2_buf_type type, uint32_t index) {
  v4l2_buffer buffer{};
  buffer.index = index;
  buffer.type = type;
  buffer.memory = V4L2_MEMORY_MMAP;
  return buffer;
}

inline v4l2_requestbuffers Request(v4l2_buf_type type, uint32_t count) {
  v4l2_requestbuffers request{};
  request.count = count;
  request.type = type;
  request.memory = V4L2_MEMORY_MMAP;
  return request;
}

}  // namespace v4l2_mmap
