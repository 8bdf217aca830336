/*
 * Installs a SIGINT handler for the lifetime of an UpgradeInterrupt. The first signal only sets a
 * flag and prints a notice. A second signal prints the recovery text built by the constructor and
 * ends the process with kExitInterrupted. The destructor puts back the handler that was in place
 * at construction.
 */
#include "upgrade_interrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace oxcam {
namespace {

// What the handler writes: filled before it is installed, as a handler may only call write().
constexpr const char kFirst[] =
    "\noxcam: interrupted: the firmware write goes on to its end, so the camera is not left half-written "
    "(Ctrl-C again stops at once)\n";
// Holds the full stop message, built in the constructor so the handler only has to write it; text
// beyond 1023 bytes is cut off.
char stopText[1024];
volatile std::sig_atomic_t interrupts = 0;
void (*previous)(int) = SIG_DFL;

void Write(const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    // An error or a zero-byte write ends the loop instead of retrying forever.
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void OnInterrupt(int) {
  const bool first = interrupts == 0;
  interrupts = 1;
  if (first) {
    std::signal(SIGINT, OnInterrupt);  // where a handler runs once (Windows)
    Write(kFirst);
    return;
  }
  Write(stopText);
  ::_exit(kExitInterrupted);
}

}  // namespace

UpgradeInterrupt::UpgradeInterrupt(const std::string& recovery) {
  const std::string text = "\noxcam: stopped in the middle of the write: the camera's firmware is incomplete. " +
                           recovery + "\n";
  std::strncpy(stopText, text.c_str(), sizeof stopText - 1);
  // Resets the count so that Requested reports only signals that arrive during this object's life.
  interrupts = 0;
  previous = std::signal(SIGINT, OnInterrupt);
}

UpgradeInterrupt::~UpgradeInterrupt() { std::signal(SIGINT, previous); }

bool UpgradeInterrupt::Requested() const { return interrupts > 0; }

}  // namespace oxcam
