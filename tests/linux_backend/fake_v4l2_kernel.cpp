/*
 * Simulates the uvcvideo kernel interface for V4L2 backend tests: nodes keyed by device path,
 * descriptors mapped to paths, ioctls answered from each node's state, and frames made during
 * poll. A queue belongs to the descriptor whose REQBUFS allocated it; buffers then pass through
 * QUERYBUF and Mmap, QBUF into `queued`, STREAMON, Poll moving them to `done`, and DQBUF back to
 * idle. FailNext and ScriptPolls queue one-shot errors and poll outcomes, and every ioctl and poll
 * is recorded by name in calls_. Closing the owning descriptor releases its queue, and errors come
 * back as negative errno values.
 */
#include "fake_v4l2_kernel.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fakev4l2 {
namespace {

// Buffer i gets mmap offset i × 2^24, and Mmap divides the offset back. For example, buffer 2 is
// at 0x2000000.
constexpr off_t kOffsetStride = off_t{1} << 24;
// What uvcvideo gives each metadata buffer.
constexpr uint32_t kUvcMetadataBufferBytes = 10 * 1024;

// The one buffer type a node's queue takes.
uint32_t BufferType(const Node& node) {
  // A node with META_CAPTURE capability is a metadata node, and its queue takes only the metadata
  // buffer type.
  return (node.deviceCaps & V4L2_CAP_META_CAPTURE) ? V4L2_BUF_TYPE_META_CAPTURE : V4L2_BUF_TYPE_VIDEO_CAPTURE;
}

// The buffer type a queue request names.
std::optional<uint32_t> QueueType(unsigned long request, void* arg) {
  switch (request) {
    case VIDIOC_REQBUFS: return static_cast<v4l2_requestbuffers*>(arg)->type;
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: return static_cast<v4l2_buffer*>(arg)->type;
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: return static_cast<uint32_t>(*static_cast<int*>(arg));
    default: return std::nullopt;
  }
}

uint32_t SizeImage(const v4l2_pix_format& format) {
  const uint32_t pixels = format.width * format.height;
  // NV12 takes 1.5 bytes per pixel and every other format, MJPEG included, 2. For example, 64×48
  // YUYV gives 6144.
  return format.pixelformat == V4L2_PIX_FMT_NV12 ? pixels * 3 / 2 : pixels * 2;
}

v4l2_queryctrl Query(uint32_t id, int32_t min, int32_t max, int32_t step, int32_t def,
                     uint32_t type = V4L2_CTRL_TYPE_INTEGER) {
  v4l2_queryctrl q{};
  q.id = id;
  q.type = type;
  q.minimum = min;
  q.maximum = max;
  q.step = step;
  q.default_value = def;
  return q;
}

// The name recorded in calls_ for each ioctl; requests not listed are recorded as "?".
const char* RequestName(unsigned long request) {
  switch (request) {
    case VIDIOC_QUERYCAP: return "QUERYCAP";
    case VIDIOC_ENUM_FMT: return "ENUM_FMT";
    case VIDIOC_ENUM_FRAMESIZES: return "ENUM_FRAMESIZES";
    case VIDIOC_ENUM_FRAMEINTERVALS: return "ENUM_FRAMEINTERVALS";
    case VIDIOC_S_FMT: return "S_FMT";
    case VIDIOC_S_PARM: return "S_PARM";
    case VIDIOC_REQBUFS: return "REQBUFS";
    case VIDIOC_QUERYBUF: return "QUERYBUF";
    case VIDIOC_QBUF: return "QBUF";
    case VIDIOC_DQBUF: return "DQBUF";
    case VIDIOC_STREAMON: return "STREAMON";
    case VIDIOC_STREAMOFF: return "STREAMOFF";
    case VIDIOC_QUERYCTRL: return "QUERYCTRL";
    case VIDIOC_QUERYMENU: return "QUERYMENU";
    case VIDIOC_G_CTRL: return "G_CTRL";
    case VIDIOC_S_CTRL: return "S_CTRL";
    case UVCIOC_CTRL_QUERY: return "CTRL_QUERY";
    default: return "?";
  }
}

}  // namespace

// YUYV at 64×48 and 32×24, each at 30 and 15 fps, plus MJPEG at 64×48 at 30 fps. The exposure-auto
// menu accepts only entries 1 and 3. The starting format lets REQBUFS work before any S_FMT.
Node CameraNode() {
  Node node;
  const std::vector<v4l2_fract> rates = {{1, 30}, {1, 15}};
  node.formats = {
      {V4L2_PIX_FMT_YUYV, {{64, 48, rates}, {32, 24, rates}}, std::nullopt, std::nullopt},
      {V4L2_PIX_FMT_MJPEG, {{64, 48, {{1, 30}}}}, std::nullopt, std::nullopt},
  };
  for (const Control& c : {
           Control{Query(V4L2_CID_BRIGHTNESS, -64, 64, 1, 0), 0, {}},
           Control{Query(V4L2_CID_CONTRAST, 0, 95, 1, 32), 32, {}},
           Control{Query(V4L2_CID_HUE, -2000, 2000, 1, 0), 0, {}},
           Control{Query(V4L2_CID_HUE_AUTO, 0, 1, 1, 0, V4L2_CTRL_TYPE_BOOLEAN), 0, {}},
           Control{Query(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2800, 6500, 10, 4600), 4600, {}},
           Control{Query(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1, 1, V4L2_CTRL_TYPE_BOOLEAN), 1, {}},
           Control{Query(V4L2_CID_GAIN, 0, 100, 1, 0), 0, {}},
           Control{Query(V4L2_CID_EXPOSURE_AUTO, 0, 3, 1, 3, V4L2_CTRL_TYPE_MENU), 3, {1, 3}},
           Control{Query(V4L2_CID_EXPOSURE_ABSOLUTE, 3, 2047, 1, 156), 156, {}},
           Control{Query(V4L2_CID_PAN_ABSOLUTE, -36000, 36000, 3600, 0), 0, {}},
           Control{Query(V4L2_CID_FOCUS_ABSOLUTE, 0, 250, 5, 0), 0, {}},
       }) {
    // Keyed by control id, so a repeated id would keep only the last entry.
    node.controls[c.query.id] = c;
  }
  node.extensionUnitId = 3;
  // Extension unit 3, selector 1, holds four bytes.
  node.extensionUnit[1] = {3, 1, 0, 22};
  node.format.width = 64;
  node.format.height = 48;
  node.format.pixelformat = V4L2_PIX_FMT_YUYV;
  node.format.sizeimage = 64 * 48 * 2;
  return node;
}

// No formats or controls: only the capabilities and the buffer size that S_FMT and REQBUFS report.
Node MetadataNode() {
  Node node;
  node.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  node.format.sizeimage = kUvcMetadataBufferBytes;
  return node;
}

// Replaces any node already at `path` and returns the stored copy for further setup.
Node& Kernel::Add(const std::string& path, Node node) { return nodes_[path] = std::move(node); }

// Appends `times` copies of `error`. Each matching ioctl consumes one, oldest first, before the
// request reaches the node.
void Kernel::FailNext(unsigned long request, int error, int times) {
  for (int i = 0; i < times; ++i) failures_[request].push_back(error);
}

// Replaces any unused steps. Once they run out, Poll uses a default-constructed PollStep.
void Kernel::ScriptPolls(std::vector<PollStep> steps) { polls_.assign(steps.begin(), steps.end()); }

size_t Kernel::MappedBuffers() const {
  size_t count = 0;
  for (const auto& [path, node] : nodes_) {
    count += std::count_if(node.buffers.begin(), node.buffers.end(), [](const Node::Buffer& b) { return b.mapped; });
  }
  return count;
}

// Takes the oldest queued buffer, stamps it with the sequence, the error flag and the node's
// timestamp flags and a monotonic time in microseconds, then appends it to `done`. Returns null
// when not streaming or when nothing is queued.
Node::Buffer* Kernel::Complete(Node& node, uint32_t sequence, bool error) {
  if (!node.streaming || node.queued.empty()) return nullptr;
  const uint32_t index = node.queued.front();
  node.queued.pop_front();
  Node::Buffer& buffer = node.buffers[index];
  buffer.sequence = sequence;
  buffer.flags = (error ? V4L2_BUF_FLAG_ERROR : 0) | node.timestampFlags;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  buffer.timestamp = {now.tv_sec, now.tv_nsec / 1000};
  buffer.state = Node::Buffer::State::Done;
  node.done.push_back(index);
  return &buffer;
}

// Makes up to `count` frames, stopping when streaming ends or the queue empties, and returns how
// many were made. Each frame takes the next scripted plan if there is one and the next node
// sequence number.
int Kernel::Produce(const std::string& path, int count) {
  Node& node = nodes_.at(path);
  int made = 0;
  for (; made < count && node.streaming && !node.queued.empty(); ++made) {
    FramePlan plan;
    if (!node.frameScript.empty()) {
      plan = node.frameScript.front();
      node.frameScript.pop_front();
    }
    const uint32_t sequence = node.sequence++;
    // Complete returns a buffer here because the loop condition already required streaming and a
    // queued buffer.
    Node::Buffer& buffer = *Complete(node, sequence, plan.error);
    buffer.bytesUsed = plan.bytesUsed.value_or(static_cast<uint32_t>(buffer.memory.size()));
    // Every byte tells the frame apart; the first four carry its sequence number.
    std::fill(buffer.memory.begin(), buffer.memory.end(), static_cast<uint8_t>(sequence * 7 + 1));
    std::memcpy(buffer.memory.data(), &sequence, std::min<size_t>(4, buffer.memory.size()));
    // The driver completes the frame's metadata buffer with the frame: same sequence number, and
    // marked spoiled when the frame is.
    if (!plan.metadata || node.metadataNode.empty()) continue;
    // When the metadata node has no queued buffer, the frame goes out without metadata. Metadata
    // longer than the buffer is cut to fit.
    if (Node::Buffer* meta = Complete(nodes_.at(node.metadataNode), sequence, plan.error)) {
      const size_t size = std::min(plan.metadata->size(), meta->memory.size());
      std::copy_n(plan.metadata->begin(), size, meta->memory.begin());
      meta->bytesUsed = static_cast<uint32_t>(size);
    }
  }
  return made;
}

// A missing or absent node gives ENOENT and a scripted openError gives that error. Otherwise the
// descriptor is a fresh number mapped to the path; the flags are ignored.
int Kernel::Open(const std::string& path, int) {
  const auto it = nodes_.find(path);
  if (it == nodes_.end() || !it->second.present) return -ENOENT;
  if (it->second.openError) return -it->second.openError;
  fds_[nextFd_] = path;
  return nextFd_++;
}

int Kernel::Close(int fd) {
  const auto it = fds_.find(fd);
  if (it == fds_.end()) return -EBADF;
  Node& node = nodes_.at(it->second);
  if (node.queueOwner == fd) {
    // Closing the owner releases its queue, as the driver does.
    node.streaming = false;
    node.buffers.clear();
    node.queued.clear();
    node.done.clear();
    node.queueOwner = -1;
  }
  fds_.erase(it);
  return 0;
}

int Kernel::Ioctl(int fd, unsigned long request, void* arg) {
  // Recorded before any check, so failed and unknown-descriptor calls also appear in the call log.
  calls_.push_back(RequestName(request));
  const auto it = fds_.find(fd);
  if (it == fds_.end()) return -EBADF;
  // A scripted failure takes precedence over the node's presence check and its dispatch.
  if (auto failure = failures_.find(request); failure != failures_.end() && !failure->second.empty()) {
    const int error = failure->second.front();
    failure->second.pop_front();
    return -error;
  }
  Node& node = nodes_.at(it->second);
  // A node marked absent after opening fails every ioctl with ENODEV.
  if (!node.present) return -ENODEV;
  return Dispatch(fd, node, request, arg);
}

int Kernel::Dispatch(int fd, Node& node, unsigned long request, void* arg) {
  // Queue requests naming a buffer type other than the node's are rejected before any state
  // changes.
  if (const auto type = QueueType(request, arg); type && *type != BufferType(node)) return -EINVAL;
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto& caps = *static_cast<v4l2_capability*>(arg);
      caps = {};
      std::strcpy(reinterpret_cast<char*>(caps.driver), "uvcvideo");
      caps.device_caps = node.deviceCaps;
      // capabilities always include META_CAPTURE, as the whole device's set, while device_caps is
      // only this node's.
      caps.capabilities = node.deviceCaps | V4L2_CAP_DEVICE_CAPS | V4L2_CAP_META_CAPTURE;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto& desc = *static_cast<v4l2_fmtdesc*>(arg);
      // Only the video capture type enumerates formats; metadata nodes list none.
      if (desc.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc.index >= node.formats.size()) return -EINVAL;
      desc.pixelformat = node.formats[desc.index].pixelFormat;
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto& e = *static_cast<v4l2_frmsizeenum*>(arg);
      const auto format = std::find_if(node.formats.begin(), node.formats.end(),
                                       [&e](const Format& f) { return f.pixelFormat == e.pixel_format; });
      if (format == node.formats.end()) return -EINVAL;
      // A stepwise range is one entry, so only index 0 answers.
      if (format->sizeRange) {
        if (e.index > 0) return -EINVAL;
        e.type = V4L2_FRMSIZE_TYPE_STEPWISE;
        e.stepwise = *format->sizeRange;
        return 0;
      }
      if (e.index >= format->sizes.size()) return -EINVAL;
      e.type = V4L2_FRMSIZE_TYPE_DISCRETE;
      e.discrete = {format->sizes[e.index].width, format->sizes[e.index].height};
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto& e = *static_cast<v4l2_frmivalenum*>(arg);
      for (const Format& format : node.formats) {
        if (format.pixelFormat != e.pixel_format) continue;
        if (format.intervalRange) {
          if (e.index > 0) return -EINVAL;
          e.type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
          e.stepwise = *format.intervalRange;
          return 0;
        }
        // Discrete intervals are looked up by exact size; an unlisted size falls through to
        // EINVAL.
        for (const Size& size : format.sizes) {
          if (size.width != e.width || size.height != e.height) continue;
          if (e.index >= size.intervals.size()) return -EINVAL;
          e.type = V4L2_FRMIVAL_TYPE_DISCRETE;
          e.discrete = size.intervals[e.index];
          return 0;
        }
      }
      return -EINVAL;
    }
    case VIDIOC_S_FMT: return SetFormat(node, *static_cast<v4l2_format*>(arg));
    case VIDIOC_S_PARM: {
      auto& parm = *static_cast<v4l2_streamparm*>(arg);
      // Other descriptors may change the interval until the owner has buffers allocated.
      if (node.queueOwner != -1 && node.queueOwner != fd && !node.buffers.empty()) return -EBUSY;
      node.interval = parm.parm.capture.timeperframe;
      return 0;
    }
    case VIDIOC_REQBUFS: return RequestBuffers(fd, node, *static_cast<v4l2_requestbuffers*>(arg));
    case VIDIOC_QUERYBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(arg);
      if (node.queueOwner != fd || buffer.index >= node.buffers.size()) return -EINVAL;
      buffer.length = static_cast<uint32_t>(node.buffers[buffer.index].memory.size());
      buffer.m.offset = static_cast<uint32_t>(buffer.index * kOffsetStride);
      return 0;
    }
    case VIDIOC_QBUF: return QueueBuffer(fd, node, *static_cast<v4l2_buffer*>(arg));
    case VIDIOC_DQBUF: return DequeueBuffer(fd, node, *static_cast<v4l2_buffer*>(arg));
    case VIDIOC_STREAMON:
      // A non-owner gets EINVAL when nobody owns the queue and EBUSY when another descriptor does.
      // Streaming also needs allocated buffers.
      if (node.queueOwner != fd) return node.queueOwner == -1 ? -EINVAL : -EBUSY;
      if (node.buffers.empty()) return -EINVAL;
      node.streaming = true;
      return 0;
    case VIDIOC_STREAMOFF:
      // STREAMOFF from a non-owner with no owner is a no-op success. The owner's stop returns
      // every buffer to idle but keeps the allocations and mappings.
      if (node.queueOwner != fd) return node.queueOwner == -1 ? 0 : -EBUSY;
      node.streaming = false;
      for (auto& buffer : node.buffers) buffer.state = Node::Buffer::State::Idle;
      node.queued.clear();
      node.done.clear();
      return 0;
    case VIDIOC_QUERYCTRL: {
      auto& q = *static_cast<v4l2_queryctrl*>(arg);
      const auto c = node.controls.find(q.id);
      if (c == node.controls.end()) return -EINVAL;
      q = c->second.query;
      return 0;
    }
    case VIDIOC_QUERYMENU: {
      auto& m = *static_cast<v4l2_querymenu*>(arg);
      const auto c = node.controls.find(m.id);
      if (c == node.controls.end()) return -EINVAL;
      const auto& entries = c->second.menuEntries;
      // Only listed menu indices are valid; for exposure auto, 0 and 2 give EINVAL.
      return std::find(entries.begin(), entries.end(), m.index) == entries.end() ? -EINVAL : 0;
    }
    case VIDIOC_G_CTRL: {
      auto& control = *static_cast<v4l2_control*>(arg);
      const auto c = node.controls.find(control.id);
      if (c == node.controls.end()) return -EINVAL;
      control.value = c->second.value;
      return 0;
    }
    case VIDIOC_S_CTRL: {
      auto& control = *static_cast<v4l2_control*>(arg);
      const auto c = node.controls.find(control.id);
      if (c == node.controls.end()) return -EINVAL;
      // Only the minimum and maximum are enforced, not the step.
      if (control.value < c->second.query.minimum || control.value > c->second.query.maximum) return -ERANGE;
      c->second.value = control.value;
      return 0;
    }
    case UVCIOC_CTRL_QUERY: return ExtensionUnitQuery(node, arg);
    default: return -ENOTTY;
  }
}

// Refused while buffers exist, since their size came from the current format. An unknown pixel
// format becomes the node's first, and an unlisted size becomes that format's first size. For
// example, YUYV 100×100 comes back as 64×48 with sizeimage 6144.
int Kernel::SetFormat(Node& node, v4l2_format& format) {
  if (format.type != BufferType(node)) return -EINVAL;
  if (!node.buffers.empty()) return -EBUSY;  // the driver keeps the format of allocated buffers
  if (format.type == V4L2_BUF_TYPE_META_CAPTURE) {
    // uvcvideo has the one format, and answers with it whatever was asked.
    format.fmt.meta.dataformat = V4L2_META_FMT_UVC;
    format.fmt.meta.buffersize = node.format.sizeimage;
    return 0;
  }
  auto& pix = format.fmt.pix;
  auto f = std::find_if(node.formats.begin(), node.formats.end(),
                        [&pix](const Format& candidate) { return candidate.pixelFormat == pix.pixelformat; });
  if (f == node.formats.end()) f = node.formats.begin();
  pix.pixelformat = f->pixelFormat;
  // Like a driver, fall back to a size it has when asked for one it has not.
  const bool known = f->sizeRange || std::any_of(f->sizes.begin(), f->sizes.end(), [&pix](const Size& s) {
                       return s.width == pix.width && s.height == pix.height;
                     });
  // A format with neither a range nor listed sizes keeps the requested size.
  if (!known && !f->sizes.empty()) {
    pix.width = f->sizes.front().width;
    pix.height = f->sizes.front().height;
  }
  pix.field = V4L2_FIELD_NONE;
  pix.bytesperline = pix.pixelformat == V4L2_PIX_FMT_YUYV ? pix.width * 2 : 0;
  pix.sizeimage = SizeImage(pix);
  // Stored so that the next REQBUFS sizes its buffers from sizeimage.
  node.format = pix;
  return 0;
}

// Only MMAP memory is accepted, only the owner or a free queue may allocate, and nothing may stay
// mapped. Any earlier buffers and streaming state are dropped first. A count of 0 frees the
// queue's ownership. Otherwise the count is capped at maxBuffers and written back, and each buffer
// is zero-filled to sizeimage.
int Kernel::RequestBuffers(int fd, Node& node, v4l2_requestbuffers& request) {
  if (request.memory != V4L2_MEMORY_MMAP) return -EINVAL;
  if (node.queueOwner != -1 && node.queueOwner != fd) return -EBUSY;
  if (std::any_of(node.buffers.begin(), node.buffers.end(), [](const Node::Buffer& b) { return b.mapped; })) {
    return -EBUSY;  // buffers still mapped cannot be freed
  }
  node.streaming = false;
  node.buffers.clear();
  node.queued.clear();
  node.done.clear();
  node.queueOwner = request.count ? fd : -1;
  request.count = std::min(request.count, node.maxBuffers);
  node.buffers.resize(request.count);
  for (auto& buffer : node.buffers) buffer.memory.assign(node.format.sizeimage, 0);
  return 0;
}

// Only the owner may queue, and only an idle buffer within range, so a buffer already queued or
// done is refused. Streaming is not required.
int Kernel::QueueBuffer(int fd, Node& node, v4l2_buffer& buffer) {
  if (node.queueOwner != fd) return -EBUSY;
  if (buffer.index >= node.buffers.size()) return -EINVAL;
  Node::Buffer& b = node.buffers[buffer.index];
  if (b.state != Node::Buffer::State::Idle) return -EINVAL;
  b.state = Node::Buffer::State::Queued;
  node.queued.push_back(buffer.index);
  return 0;
}

// Returns the oldest completed buffer and makes it idle again. EAGAIN means nothing has completed
// yet, so a caller must poll first.
int Kernel::DequeueBuffer(int fd, Node& node, v4l2_buffer& buffer) {
  if (node.queueOwner != fd) return -EBUSY;
  if (!node.streaming) return -EINVAL;
  if (node.done.empty()) return -EAGAIN;
  const uint32_t index = node.done.front();
  node.done.pop_front();
  Node::Buffer& b = node.buffers[index];
  b.state = Node::Buffer::State::Idle;
  buffer.index = index;
  buffer.bytesused = b.bytesUsed;
  buffer.flags = b.flags;
  buffer.sequence = b.sequence;
  buffer.timestamp = b.timestamp;
  buffer.length = static_cast<uint32_t>(b.memory.size());
  return 0;
}

// The unit must equal the node's nonzero id and the selector must exist. SET_CUR replaces the
// stored bytes with exactly `query.size` bytes, so the length can change, and any other query
// besides GET_CUR is EINVAL.
int Kernel::ExtensionUnitQuery(Node& node, void* arg) {
  auto& query = *static_cast<uvc_xu_control_query*>(arg);
  if (node.extensionUnitId == 0 || query.unit != node.extensionUnitId) return -ENOENT;
  const auto selector = node.extensionUnit.find(query.selector);
  if (selector == node.extensionUnit.end()) return -ENOENT;
  std::vector<uint8_t>& value = selector->second;
  if (query.query == UVC_SET_CUR) {
    value.assign(query.data, query.data + query.size);
    return 0;
  }
  if (query.query != UVC_GET_CUR) return -EINVAL;
  // A device that answers with fewer bytes leaves the rest zero, as the driver does.
  std::fill(query.data, query.data + query.size, 0);
  std::copy_n(value.begin(), std::min<size_t>(value.size(), query.size), query.data);
  return 0;
}

// Only single-descriptor polls are supported, and the time-out is ignored. An unknown descriptor
// reports POLLNVAL. Each call consumes one scripted step before looking at the node, and a Produce
// step reports readable whenever `done` is non-empty, frames made in earlier calls included.
int Kernel::Poll(pollfd* fds, nfds_t count, int) {
  calls_.push_back("poll");
  if (count != 1) return -EINVAL;
  const auto it = fds_.find(fds[0].fd);
  if (it == fds_.end()) {
    fds[0].revents = POLLNVAL;
    return 1;
  }
  Node& node = nodes_.at(it->second);
  PollStep step;
  if (!polls_.empty()) {
    step = polls_.front();
    polls_.pop_front();
  }
  switch (step.kind) {
    case PollStep::Kind::Interrupted: return -EINTR;
    case PollStep::Kind::Timeout: return 0;
    case PollStep::Kind::Fail: return -step.error;
    case PollStep::Kind::Produce: break;
  }
  if (!node.present) {
    fds[0].revents = POLLERR | POLLHUP;
    return 1;
  }
  if (!node.streaming) {
    fds[0].revents = POLLERR;
    return 1;
  }
  Produce(it->second, step.frames);
  fds[0].revents = node.done.empty() ? 0 : POLLIN | POLLRDNORM;
  return node.done.empty() ? 0 : 1;
}

// The offset must be a whole multiple of the stride and the length must equal the buffer's size
// exactly. Failure returns nullptr. The pointer points into the buffer's vector and lasts until
// REQBUFS or Close clears the buffers.
void* Kernel::Mmap(int fd, size_t length, off_t offset) {
  const auto it = fds_.find(fd);
  if (it == fds_.end() || offset % kOffsetStride != 0) return nullptr;
  Node& node = nodes_.at(it->second);
  const auto index = static_cast<size_t>(offset / kOffsetStride);
  if (index >= node.buffers.size() || node.buffers[index].memory.size() != length) return nullptr;
  node.buffers[index].mapped = true;
  return node.buffers[index].memory.data();
}

// Finds the buffer by address across all nodes, ignoring the length. Only a mapped buffer can be
// unmapped; anything else gives EINVAL.
int Kernel::Munmap(void* address, size_t) {
  for (auto& [path, node] : nodes_) {
    for (auto& buffer : node.buffers) {
      if (buffer.memory.data() == address && buffer.mapped) {
        buffer.mapped = false;
        return 0;
      }
    }
  }
  return -EINVAL;
}

}  // namespace fakev4l2
