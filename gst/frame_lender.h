// Borrowed frames as buffer memory: a buffer wraps the backend's own frame, and the frame goes back
// to the SDK when the pipeline lets go of the buffer.
//
// The SDK lends one frame at a time, so the next frame can only be read once the last one is back.
// A downstream element that still holds the last buffer then (a sink keeping its last sample, a
// queue, videorate, an encoder's look-ahead) makes the lender copy that one frame into memory of
// its own and give the frame back: the buffer stays valid and unchanged, and `Copies()` counts it.
// A pipeline whose elements let go of each buffer before the next is read copies nothing.
#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "orvixsdk/orvixsdk.h"

namespace orvixgst {

struct FrameMemory;

class FrameLender {
 public:
  explicit FrameLender(std::shared_ptr<OxCamera> camera);
  ~FrameLender();
  FrameLender(const FrameLender&) = delete;
  FrameLender& operator=(const FrameLender&) = delete;

  // A read-only memory over the borrowed frame; the frame is given back when it is freed.
  GstMemory* Wrap(const OxBorrowedFrame& frame);
  // Gives the frame out back before the next borrow (or a stop), copying it first when the
  // pipeline still holds it. Waits while an element has it mapped.
  void Reclaim();
  // Frames copied: by Reclaim, and by downstream elements copying the memory.
  uint64_t Copies() const;

  struct Desk;  // shared with the memories

 private:
  std::shared_ptr<Desk> desk_;
};

}  // namespace orvixgst
