/*
 * Loads a script file into commands and runs them one at a time across frames. A line that is not
 * a valid command rejects the whole file when it loads, so running it never meets a malformed
 * command. Step starts the current command with Begin, which records the frame count and the
 * refused-change counter at that moment. It then asks Progress on each later frame until the
 * command is done, has failed or has run past kCommandTimeout. A screenshot is not taken here:
 * Begin only stores the file name in screenshot_, and the main loop collects it through
 * TakeScreenshot after the frame is drawn.
 */
#include "script.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "names.h"

namespace oxview {
namespace {

// A linear search over a table of pairs. It returns a pointer to the second member of the first
// entry whose first member equals name, or nullptr when no entry matches.
template <class Table>
auto Find(const Table& table, const std::string& name) -> const typename Table::value_type::second_type* {
  for (const auto& entry : table) {
    if (name == entry.first) return &entry.second;
  }
  return nullptr;
}

// A whole decimal number, or nothing.
bool ToNumber(const std::string& text, long& value) {
  // std::stol throws when there are no digits or the value is out of range. Checking that every
  // character was used rejects text such as "12x", which stol alone would read as 12.
  try {
    size_t used = 0;
    value = std::stol(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

// What is wrong with a command's words; empty when nothing is.
std::string Problem(const std::vector<std::string>& w) {
  // This check is what lets Begin call stoi and stol and dereference Find for uvc and isp without
  // checking again: every command reaching Begin has passed it. w is never empty, because the
  // constructor skips empty lines.
  long number = 0;
  const std::string& name = w[0];
  const size_t args = w.size() - 1;
  if (name == "quit") return args == 0 ? "" : "quit takes nothing";
  if (name == "select" || name == "format" || name == "wait-frames") {
    return args == 1 && ToNumber(w[1], number) && number >= 0 ? "" : name + " takes a number";
  }
  if (name == "snapshot" || name == "screenshot") return args == 1 ? "" : name + " takes a file name";
  if (name == "tab") {
    for (const char* tab : {"Controls", "Device", "Registers", "Firmware"}) {
      if (args == 1 && w[1] == tab) return "";
    }
    return "tab takes Controls, Device, Registers or Firmware";
  }
  if (name == "uvc") {
    // The test args < 2 comes before w[2] is read, so "uvc NAME" is reported as a problem rather
    // than indexed past the end. A third word is accepted only if it is exactly "auto".
    if (args < 2 || args > 3 || !ToNumber(w[2], number) || (args == 3 && w[3] != "auto")) {
      return "uvc takes NAME VALUE [auto]";
    }
    return Find(oxcam::kUvcProperties, w[1]) ? "" : "no UVC control " + w[1];
  }
  if (name == "isp") {
    if (args != 2 || !ToNumber(w[2], number)) return "isp takes NAME VALUE";
    return Find(oxcam::kIspProperties, w[1]) ? "" : "no ISP property " + w[1];
  }
  return "unknown command " + name;
}

}  // namespace

Script::Script(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read the script " + path);
  std::string text;
  for (int line = 1; std::getline(file, text); ++line) {
    std::istringstream words(text);
    Command command{{}, line};
    // A # starts a comment that runs to the end of the line.
    for (std::string word; words >> word && word[0] != '#';) command.words.push_back(word);
    if (command.words.empty()) continue;
    if (const std::string problem = Problem(command.words); !problem.empty()) {
      throw std::runtime_error(fmt::format("{} line {}: {}", path, line, problem));
    }
    commands_.push_back(std::move(command));
  }
}

std::string Script::TakeScreenshot() { return std::exchange(screenshot_, {}); }

bool Script::Begin(const Command& command, App& app, LogPane& log) {
  const auto& w = command.words;
  Session& session = app.GetSession();
  // Progress measures against these two values, so each command waits for frames shown and
  // refusals counted after it began, not earlier ones.
  framesAtStart_ = app.FramesShown();
  refusedAtStart_ = session.refusedChanges;
  if (w[0] == "select") {
    session.Open(std::stoi(w[1]));
  } else if (w[0] == "format") {
    const int index = std::stoi(w[1]);
    // The lock is held while the format list is scanned, so the list cannot be replaced by the
    // session's worker in the middle of the loop.
    auto lock = session.Lock();
    for (const OxFormat& f : session.Device().formats) {
      if (f.mediatypeIdx == index) {
        session.StartStream(f);
        return true;
      }
    }
    log.Add(fmt::format("the camera has no format {}", index));
    return false;
  } else if (w[0] == "uvc") {
    session.SetUvc(*Find(oxcam::kUvcProperties, w[1]), std::stol(w[2]), w.size() == 4);
  } else if (w[0] == "isp") {
    session.SetIsp(*Find(oxcam::kIspProperties, w[1]), std::stoi(w[2]));
  } else if (w[0] == "snapshot") {
    return app.SavePreview(w[1]);
  } else if (w[0] == "screenshot") {
    screenshot_ = w[1];
  } else if (w[0] == "tab") {
    app.ShowTab(w[1]);
  }
  return true;
}

Script::State Script::Progress(const Command& command, App& app) {
  const auto& w = command.words;
  Session& session = app.GetSession();
  // While the session still has work pending, no command counts as finished. A "select" therefore
  // cannot be judged before the open job has run.
  if (!session.Idle()) return State::kRunning;
  const auto doneWhen = [](bool done) { return done ? State::kDone : State::kRunning; };
  if (w[0] == "select") {
    auto lock = session.Lock();
    if (!session.Device().camera) return State::kFailed;  // the log says why
    return doneWhen(session.Stream() != nullptr && app.FramesShown() > framesAtStart_);
  }
  // For example, with framesAtStart_ = 100, "wait-frames 30" is done once FramesShown reaches 130.
  if (w[0] == "wait-frames") return doneWhen(app.FramesShown() - framesAtStart_ >= std::stoull(w[1]));
  if (w[0] == "format") return doneWhen(app.FramesShown() > framesAtStart_);
  if (w[0] == "screenshot") return doneWhen(screenshot_.empty());  // taken after the frame was drawn
  if (w[0] == "uvc" || w[0] == "isp") {
    // A uvc or isp change fails when the session's refused-change counter rose after Begin;
    // otherwise it is done once the session is idle.
    return session.refusedChanges > refusedAtStart_ ? State::kFailed : State::kDone;  // the log says what
  }
  return State::kDone;
}

Script::State Script::Step(App& app, LogPane& log) {
  while (next_ < commands_.size()) {
    const Command& command = commands_[next_];
    if (!started_) {
      // quit ends the run as done without starting any later command.
      if (command.words[0] == "quit") return State::kDone;
      log.Add(fmt::format("script line {}: {}", command.line, fmt::join(command.words, " ")));
      if (!Begin(command, app, log)) return State::kFailed;
      started_ = true;
      startedAt_ = std::chrono::steady_clock::now();
    }
    const State state = Progress(command, app);
    if (state == State::kFailed) return state;
    if (state == State::kRunning) {
      // The timeout is measured from Begin, so a command still running 20 s after it started fails
      // the script with a log line naming its script line.
      if (std::chrono::steady_clock::now() - startedAt_ < kCommandTimeout) return state;
      log.Add(fmt::format("script line {}: not finished after {} s", command.line, kCommandTimeout.count()));
      return State::kFailed;
    }
    // The next Step call starts the following command. The loop also continues in this call, so
    // several instant commands can finish in one frame.
    started_ = false;
    ++next_;
  }
  return State::kDone;
}

}  // namespace oxview
