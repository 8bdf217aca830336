// A scripted stand-in for the kernel side of V4L2 capture nodes: formats, the mmap buffer queue,
// controls, the UVC extension-unit query and the UVC metadata node, with faults on request. Frames are made on demand
// (Produce, or one per poll by default) so that tests decide exactly what the driver has ready.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/video_device_io.h"

namespace fakev4l2 {

struct Size {
  uint32_t width;
  uint32_t height;
  std::vector<v4l2_fract> intervals;  // discrete intervals; empty: the size lists none
};

struct Format {
  uint32_t pixelFormat;
  std::vector<Size> sizes;                         // discrete sizes
  std::optional<v4l2_frmsize_stepwise> sizeRange;  // instead of discrete sizes
  std::optional<v4l2_frmival_stepwise> intervalRange;  // for every size, instead of discrete ones
};

struct Control {
  v4l2_queryctrl query;
  int32_t value;
  std::vector<uint32_t> menuEntries;  // menu indices the device supports
};

// One produced frame: by default a good frame of the format's full size.
struct FramePlan {
  std::optional<uint32_t> bytesUsed;
  bool error = false;
  // What the video node's metadata node gets with this frame (V4L2_META_FMT_UVC blocks); none:
  // no metadata buffer comes for it.
  std::optional<std::vector<uint8_t>> metadata = std::nullopt;
};

// What one poll call does.
struct PollStep {
  enum class Kind { Produce, Interrupted, Timeout, Fail } kind = Kind::Produce;
  int frames = 1;  // Produce: frames made before answering
  int error = 0;   // Fail: the errno
};

struct Node {
  uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<Format> formats;
  std::map<uint32_t, Control> controls;
  uint8_t extensionUnitId = 0;  // 0: no extension unit
  std::map<uint8_t, std::vector<uint8_t>> extensionUnit;  // selector -> current value
  uint32_t maxBuffers = 8;
  // The metadata node the driver fills beside this video node, one buffer per frame with the
  // frame's sequence number, while it has one queued; empty: none.
  std::string metadataNode;
  bool present = true;
  int openError = 0;  // errno every open answers with, 0 to open
  // The clock of the buffer timestamps: uvcvideo's, the monotonic clock at the start of the frame.
  uint32_t timestampFlags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;

  // Driver state.
  v4l2_pix_format format{};
  v4l2_fract interval{};
  int queueOwner = -1;
  struct Buffer {
    std::vector<uint8_t> memory;
    enum class State { Idle, Queued, Done } state = State::Idle;
    uint32_t bytesUsed = 0;
    uint32_t flags = 0;
    uint32_t sequence = 0;
    timeval timestamp{};  // when the driver filled it, on the monotonic clock
    bool mapped = false;
  };
  std::vector<Buffer> buffers;
  std::deque<uint32_t> queued;  // in the order the driver fills them
  std::deque<uint32_t> done;    // in the order they were filled
  bool streaming = false;
  uint32_t sequence = 0;
  std::deque<FramePlan> frameScript;
};

// A small camera: YUYV 64x48 and 32x24 at 30 and 15 fps, MJPEG 64x48 at 30 fps, the standard
// controls of a UVC webcam and the vendor extension unit as unit 3.
Node CameraNode();
// The metadata node uvcvideo adds beside a camera's video node: V4L2_META_FMT_UVC buffers.
Node MetadataNode();

class Kernel : public VideoDeviceIo {
 public:
  Node& Add(const std::string& path, Node node);
  Node& At(const std::string& path) { return nodes_.at(path); }

  // The next `times` calls of `request` fail with `error`.
  void FailNext(unsigned long request, int error, int times = 1);
  void ScriptPolls(std::vector<PollStep> steps);
  // Fills up to `count` queued buffers of the node as the driver would; returns how many.
  int Produce(const std::string& path, int count);

  // Names of the requests made so far ("S_FMT", "QBUF", ...), in order; ClearCalls forgets them.
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  size_t OpenFds() const { return fds_.size(); }
  size_t MappedBuffers() const;

  int Open(const std::string& path, int flags) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* arg) override;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
  void* Mmap(int fd, size_t length, off_t offset) override;
  int Munmap(void* address, size_t length) override;

 private:
  int Dispatch(int fd, Node& node, unsigned long request, void* arg);
  // The next queued buffer of a streaming node, taken as done with frame `sequence` (the caller
  // fills it); null when the driver has none to fill.
  Node::Buffer* Complete(Node& node, uint32_t sequence, bool error);
  int SetFormat(Node& node, v4l2_format& format);
  int RequestBuffers(int fd, Node& node, v4l2_requestbuffers& request);
  int QueueBuffer(int fd, Node& node, v4l2_buffer& buffer);
  int DequeueBuffer(int fd, Node& node, v4l2_buffer& buffer);
  int ExtensionUnitQuery(Node& node, void* arg);

  std::map<std::string, Node> nodes_;
  std::map<int, std::string> fds_;
  int nextFd_ = 100;
  std::map<unsigned long, std::deque<int>> failures_;
  std::deque<PollStep> polls_;
  std::vector<std::string> calls_;
};

}  // namespace fakev4l2
