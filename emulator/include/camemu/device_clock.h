// The time of every emulated device in the process. By default it is the host's steady clock and
// device delays really pass. Driven, it stands still until something moves it on: a test's own
// waits (through Advance), or the devices themselves when a transfer or a host's wait for a frame
// takes time. Either way the devices see time pass as the hardware would, and a driven test sees
// exactly the device time its host code let pass.
#pragma once

#include <chrono>

namespace camemu::device_clock {

using Clock = std::chrono::steady_clock;

Clock::time_point Now();

// Blocks until device time `until`: really, or on the driven clock by moving it there.
void WaitUntil(Clock::time_point until);

// Driven from now on, starting at the current real time; or back to real time.
void SetDriven(bool driven);
bool Driven();
// Moves the driven clock on; nothing when the clock is real.
void Advance(Clock::duration duration);

}  // namespace camemu::device_clock
