// The firmware panel: product check, clean, sensor firmware upgrade and FX3 download, each run on
// a worker of its own with a progress bar, so the window keeps drawing.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "log_pane.h"
#include "session.h"
#include "worker.h"

namespace oxview {

class FirmwarePanel {
 public:
  FirmwarePanel(Session& session, LogPane& log) : session_(session), log_(log) {}
  void Draw();
  bool Busy() const { return !worker_.Idle(); }

 private:
  // Runs `job` on the worker with the open camera (or none); its result goes to the log.
  void Start(const std::string& what, std::function<int(const std::shared_ptr<OxCamera>&)> job);

  Session& session_;
  LogPane& log_;
  std::atomic<int> progress_{0};
  std::mutex mutex_;
  std::string status_;  // the last job's outcome
  char imagePath_[256] = "";
  int fx3Target_ = 0;  // RAM, I2C, SPI
  Worker worker_;
};

}  // namespace oxview
