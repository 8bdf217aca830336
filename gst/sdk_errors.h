// The SDK's own text for a failed call: the error lines it logged meanwhile, read back from a
// private log file (the Python module's log follower), so that GStreamer error messages carry them.
#pragma once

#include <cstdint>
#include <string>

namespace orvixgst {

class SdkErrors {
 public:
  // Marks the log's end before a call; the first mark starts the private log file.
  SdkErrors();
  // The error lines logged since the mark, one a line; `fallback` when there were none.
  std::string Text(const std::string& fallback) const;

 private:
  uint64_t mark_;
};

}  // namespace orvixgst
