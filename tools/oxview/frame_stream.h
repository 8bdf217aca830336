// The live preview's stream: a thread that takes frames from the camera, converts them to 32-bit
// pixels and hands the newest to the window. Its buffers are made once per stream: no frame
// allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log_pane.h"
#include "orvixsdk/orvixsdk.h"

namespace oxview {

struct StreamStats {
  double fps = 0;         // over the last second
  uint64_t frames = 0;    // received since the start
  uint64_t dropped = 0;   // lost since the start, as the metadata counts them
  uint64_t failures = 0;  // captures that failed or frames that did not convert
  OxFrameMetadata last;
};

class FrameStream {
 public:
  // Selects `format` and starts streaming on the stream's own thread.
  FrameStream(std::shared_ptr<OxCamera> camera, const OxFormat& format, LogPane& log);
  // Stops and waits for the thread: at most one frame time-out and the stream's stop.
  ~FrameStream();
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;

  const OxFormat& Format() const { return format_; }
  // Tells this stream from the ones before it, even at the same address.
  uint64_t Id() const { return id_; }
  // The newest converted frame (width * height B, G, R, A bytes) when one came since the last
  // call; the pointer stays valid until the next call. UI thread only.
  const uint8_t* TakeNewest();
  StreamStats Stats() const;
  bool Running() const { return running_; }

 private:
  void Run();
  void Count(const OxFrameMetadata& metadata);  // with mutex_ held

  std::shared_ptr<OxCamera> camera_;
  const OxFormat format_;
  const uint64_t id_;
  LogPane& log_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  std::vector<uint8_t> raw_;    // the frame as received
  std::vector<uint8_t> back_;   // being converted into; the stream's thread only
  std::vector<uint8_t> ready_;  // the newest whole frame
  std::vector<uint8_t> shown_;  // the window's; UI thread only
  bool fresh_ = false;
  mutable std::mutex mutex_;    // guards ready_, fresh_ and stats_
  StreamStats stats_;
  uint64_t windowStartUs_ = 0;  // the rate counts the frames of about a second
  uint64_t windowFrames_ = 0;
  std::thread thread_;
};

}  // namespace oxview
