// The one place protocol waits go through, so that tests can run them on a virtual clock.
#pragma once

#include <chrono>
#include <functional>

namespace orvix {

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// Waits `duration`: really, unless a replacement is installed.
void Sleep(std::chrono::milliseconds duration);

// Installs `replacement` for every later Sleep (an empty function restores the real wait) and
// returns the previous one. Meant for tests; not to be called while another thread sleeps.
SleepFunction ReplaceSleep(SleepFunction replacement);

}  // namespace orvix
