// oxcam watch [--count N] [--seconds S]: prints cameras arriving and leaving as it happens.
#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>

#include "command.h"

namespace oxcam {
namespace {

struct WatchArgs {
  int count = 0;    // events before stopping; 0: no limit
  int seconds = 0;  // time before stopping; 0: no limit
};

void Watch(const Options& options, const WatchArgs& args) {
  std::mutex mutex;
  std::condition_variable done;
  int seen = 0;
  const auto callback = [&](OX_DEVICE_EVENT event, const std::string& name, const std::string& path) {
    const char* what = event == OX_DEVICE_ARRIVAL ? "arrival" : "removal";
    Print(options, {{"event", what}, {"name", name}, {"path", path}}, fmt::format("{} {} ({})\n", what, name, path));
    std::cout.flush();
    std::lock_guard lock(mutex);
    ++seen;
    done.notify_all();
  };
  Check(OxSetDeviceEventCallback(callback), "watching for devices");
  {
    std::unique_lock lock(mutex);
    const auto enough = [&] { return args.count > 0 && seen >= args.count; };
    if (args.seconds > 0) {
      done.wait_for(lock, std::chrono::seconds(args.seconds), enough);
    } else {
      done.wait(lock, enough);
    }
  }
  OxSetDeviceEventCallback(nullptr);
}

}  // namespace

void AddWatchCommand(CLI::App& app, Options& options) {
  static WatchArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("watch", "Print cameras arriving and leaving, as it happens");
  cmd->add_option("--count", args.count, "Stop after this many events")->check(CLI::NonNegativeNumber);
  cmd->add_option("--seconds", args.seconds, "Stop after this many seconds")->check(CLI::NonNegativeNumber);
  cmd->callback([&options] { Watch(options, args); });
}

}  // namespace oxcam
