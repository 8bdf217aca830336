// A scripted run of the window, one command a line, for demonstrations and tests:
//   select INDEX              open the camera at INDEX; its preview starts
//   format INDEX              preview the camera's format INDEX (as `oxcam formats` numbers it)
//   wait-frames COUNT         wait until the preview has shown COUNT more frames
//   uvc NAME VALUE [auto]     set a UVC control; isp NAME VALUE: set an ISP property
//   snapshot FILE             save the previewed frame as PNG
//   screenshot FILE           save the whole window as PNG
//   tab NAME                  show the panel tab NAME: Controls, Device, Registers or Firmware
//   quit
// Blank lines and what follows a # are skipped. Each command waits for what it started,
// at most kCommandTimeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app.h"

namespace oxview {

class Script {
 public:
  enum class State { kRunning, kDone, kFailed };

  // Throws std::runtime_error naming the first line that is not a command.
  explicit Script(const std::string& path);

  // Goes on with the script before a frame is drawn.
  State Step(App& app, LogPane& log);
  // The file the frame just drawn goes to, once; empty when none is wanted.
  std::string TakeScreenshot();

 private:
  struct Command {
    std::vector<std::string> words;
    int line = 0;
  };
  // Starts the command; false when it cannot.
  bool Begin(const Command& command, App& app, LogPane& log);
  // Whether what the command started is over, or failed.
  State Progress(const Command& command, App& app);

  static constexpr std::chrono::seconds kCommandTimeout{20};
  std::vector<Command> commands_;
  size_t next_ = 0;
  bool started_ = false;
  std::chrono::steady_clock::time_point startedAt_;
  uint64_t framesAtStart_ = 0;
  unsigned refusedAtStart_ = 0;
  std::string screenshot_;
};

}  // namespace oxview
