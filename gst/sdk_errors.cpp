#include "sdk_errors.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "log_tail.h"

namespace orvixgst {
namespace {

std::string logFolder;

void RemoveLogFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(logFolder, ignored);
}

// The SDK logs into a folder of the process's own from the first call on, besides the console.
void StartPrivateLog() {
  static std::once_flag started;
  std::call_once(started, [] {
    gchar* folder = g_dir_make_tmp("orvixsdk-gst-XXXXXX", nullptr);
    if (!folder) return;
    logFolder = folder;
    g_free(folder);
    if (orvixpy::LogTail::Follow(logFolder) == 0) std::atexit(RemoveLogFolder);
  });
}

}  // namespace

SdkErrors::SdkErrors() {
  StartPrivateLog();
  mark_ = orvixpy::LogTail::Mark();
}

std::string SdkErrors::Text(const std::string& fallback) const {
  std::string text = orvixpy::LogTail::ErrorsSince(mark_);
  return text.empty() ? fallback : text;
}

}  // namespace orvixgst
