#include "common/logger.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/platform_file.h"
#include "common/utf8_path.h"
#include "orvixsdk/orvixsdk.h"

namespace orvix::logging {
namespace {

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";

struct State {
  std::atomic<std::shared_ptr<spdlog::logger>> logger;
  std::atomic<int> requestedLevel{OX_LOG_INFO};
  std::mutex rebuildMutex;  // serialises rebuilds; loggers in use are never touched
  std::vector<spdlog::sink_ptr> sinks;
};

State& TheState() {
  static State state;
  return state;
}

bool IsValidLevel(int level) { return level >= OX_LOG_TRACE && level <= OX_LOG_OFF; }

// Caller holds rebuildMutex.
void Rebuild(State& state) {
  auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  state.sinks.push_back(console);
  auto logger = std::make_shared<spdlog::logger>("Orvix", state.sinks.begin(), state.sinks.end());
  logger->flush_on(spdlog::level::info);
  const int level = state.requestedLevel.load();
  if (IsValidLevel(level)) logger->set_level(static_cast<spdlog::level::level_enum>(level));
  logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
  // Threads that loaded the previous logger keep it alive until their call returns.
  state.logger.store(std::move(logger));
}

// Whether files can be created in `folder`, tried with a file of our own: created only where nothing
// exists under a name no one else uses, so nothing the user keeps there is opened, emptied or removed.
void ProbeWritable(const std::filesystem::path& folderPath, const std::string& folder) {
  namespace fs = std::filesystem;
  constexpr int kNames = 8;  // another file of the same random name is next to impossible
  std::random_device random;
  for (int attempt = 0; attempt < kNames; ++attempt) {
    const fs::path probe = folderPath / fmt::format(".ozlog-probe-{:08x}{:08x}", random(), random());
    const FileCreateResult created = CreateNewFile(Utf8OfPath(probe));
    if (created == FileCreateResult::kExists) continue;
    if (created == FileCreateResult::kFailed) break;
    fs::remove(probe);  // a failure throws filesystem_error, reported by the caller
    return;
  }
  throw std::runtime_error("Log folder is not writable: " + folder);
}

// Created when the library is loaded, as the first message may come from any thread.
[[maybe_unused]] const bool kCreatedAtLoad = (Current(), true);

}  // namespace

std::shared_ptr<spdlog::logger> Current() {
  State& state = TheState();
  auto logger = state.logger.load();
  if (logger) return logger;
  std::lock_guard lock(state.rebuildMutex);
  if (!state.logger.load()) Rebuild(state);
  return state.logger.load();
}

void SetRequestedLevel(int level) {
  State& state = TheState();
  state.requestedLevel.store(level);
  if (!IsValidLevel(level)) return;
  if (auto logger = state.logger.load()) logger->set_level(static_cast<spdlog::level::level_enum>(level));
}

spdlog::sink_ptr RotatingFileSink(const std::string& file, size_t maxBytes, size_t maxFiles) {
#if defined(SPDLOG_WCHAR_FILENAMES)
  const spdlog::filename_t name = PathOf(file).wstring();
#else
  const spdlog::filename_t name = file;
#endif
  return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(name, maxBytes, maxFiles);
}

void AddRotatingFile(const std::string& folder, size_t maxBytes, size_t maxFiles) {
  namespace fs = std::filesystem;
  State& state = TheState();
  std::lock_guard lock(state.rebuildMutex);
  state.sinks.clear();

  const fs::path folderPath = PathOf(folder);
  std::error_code ec;
  if (!fs::exists(folderPath, ec)) {
    fs::create_directories(folderPath, ec);
    if (ec || !fs::is_directory(folderPath)) throw std::runtime_error("Failed to create log folder: " + folder);
  }
  ProbeWritable(folderPath, folder);

  try {
    state.sinks.push_back(RotatingFileSink(Utf8OfPath(folderPath / "ozlog.log"), maxBytes, maxFiles));
  } catch (const spdlog::spdlog_ex& e) {
    throw std::runtime_error(e.what());
  }
  Rebuild(state);
}

}  // namespace orvix::logging
