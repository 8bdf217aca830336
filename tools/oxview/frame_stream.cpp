/*
 * Runs one camera stream on its own thread. Run selects the format, starts streaming and loops: it
 * captures into raw_, converts into back_, then swaps back_ with ready_ under mutex_. TakeNewest
 * swaps ready_ with shown_ on the UI thread, so the three frame buffers rotate without copying or
 * allocating. Statistics and the frame rate are updated under the same mutex, and the destructor
 * raises stop_ and then joins the thread.
 */
#include "frame_stream.h"

#include <chrono>
#include <thread>

#include "image_file.h"

namespace oxview {
namespace {

// Short enough for a stop to be seen soon, long enough for the slowest frame rate.
constexpr uint16_t kFrameTimeoutMs = 250;
// Captures failing one after the other: the camera has gone or stopped answering.
constexpr int kFailuresToGiveUp = 10;

// Starts at 0 and is incremented before use, so ids begin at 1 and 0 can stand for no stream.
std::atomic<uint64_t> streamsMade{0};

}  // namespace

FrameStream::FrameStream(std::shared_ptr<OxCamera> camera, const OxFormat& format, LogPane& log)
    : camera_(std::move(camera)),
      format_(format),
      id_(++streamsMade),
      log_(log),
      // An MJPG frame has no fixed size; three bytes a pixel hold any the camera sends.
      raw_(static_cast<size_t>(format.width) * format.height * 3),
      back_(static_cast<size_t>(format.width) * format.height * 4),
      ready_(back_.size()),
      shown_(back_.size()),
      thread_([this] { Run(); }) {}

FrameStream::~FrameStream() {
  stop_ = true;
  thread_.join();
}

const uint8_t* FrameStream::TakeNewest() {
  std::lock_guard lock(mutex_);
  // With no new frame, shown_ is left untouched and nullptr tells the caller to keep its current
  // picture.
  if (!fresh_) return nullptr;
  ready_.swap(shown_);
  fresh_ = false;
  return shown_.data();
}

StreamStats FrameStream::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void FrameStream::Count(const OxFrameMetadata& metadata) {
  ++stats_.frames;
  stats_.dropped += metadata.droppedFrames;
  stats_.last = metadata;
  // The first frame of a window only sets its start time. With 31 frames over 1.0 s, the rate is
  // (31 - 1) * 1e6 / 1e6 = 30, because it counts intervals rather than frames; the closing frame
  // then starts the next window.
  if (windowFrames_++ == 0) windowStartUs_ = metadata.hostTimestampUs;
  const uint64_t elapsed = metadata.hostTimestampUs - windowStartUs_;
  if (elapsed >= 1'000'000) {
    stats_.fps = static_cast<double>(windowFrames_ - 1) * 1e6 / static_cast<double>(elapsed);
    windowFrames_ = 1;
    windowStartUs_ = metadata.hostTimestampUs;
  }
}

void FrameStream::Run() {
  if (OxSetFormat(camera_, format_) != 0 || OxStartStreaming(camera_) != 0) {
    log_.Add("starting the stream failed");
    running_ = false;
    return;
  }
  int failuresInRow = 0;
  bool conversionReported = false;
  while (!stop_) {
    int size = static_cast<int>(raw_.size());
    OxFrameMetadata metadata;
    const auto result = OxGetImageWithMetadata(camera_, raw_.data(), &size, kFrameTimeoutMs, metadata);
    // A time-out is not counted as a failure; the loop simply checks stop_ again.
    if (result == OX_CAPTURE_NO_FRAME) continue;
    if (result != OX_CAPTURE_SUCCESS) {
      {
        std::lock_guard lock(mutex_);
        ++stats_.failures;
      }
      // Only failures in a row count toward giving up; any good frame resets the count.
      if (++failuresInRow == kFailuresToGiveUp) {
        log_.Add("the preview stopped: the camera gave no frame " + std::to_string(kFailuresToGiveUp) + " times in a row");
        break;
      }
      // Waits 50 ms before retrying.
      std::this_thread::sleep_for(std::chrono::milliseconds(kFrameTimeoutMs / 5));
      continue;
    }
    failuresInRow = 0;
    try {
      oxcam::Convert(raw_.data(), static_cast<size_t>(size), format_, OX_PIXELS_BGRA, back_.data());
    } catch (const oxcam::ImageError& e) {
      // A conversion error is logged once per stream but counted every time it happens, and the
      // frame still counts as received.
      if (!conversionReported) log_.Add(std::string("no preview: ") + e.what());
      conversionReported = true;
      std::lock_guard lock(mutex_);
      ++stats_.failures;
      Count(metadata);
      continue;
    }
    std::lock_guard lock(mutex_);
    // The finished frame becomes ready_ and back_ takes the old ready buffer, so a frame not yet
    // taken is replaced by the newer one.
    back_.swap(ready_);
    fresh_ = true;
    Count(metadata);
  }
  OxStopStreaming(camera_);
  running_ = false;
}

}  // namespace oxview
