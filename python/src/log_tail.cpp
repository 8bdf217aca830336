#include "log_tail.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include "orvixsdk/orvixsdk.h"

namespace orvixpy {
namespace {

// A failure logs a few lines; more than this since a mark is other threads' chatter.
constexpr uint64_t kMaxTailBytes = 64 * 1024;
constexpr std::string_view kLevels[] = {"] [error] ", "] [critical] "};

std::mutex fileMutex;
std::filesystem::path file;  // empty until a log folder is set

std::filesystem::path File() {
  std::lock_guard lock(fileMutex);
  return file;
}

}  // namespace

int LogTail::Follow(const std::string& folder) {
  const int result = OxSetLogFile(folder);
  if (result == 0) {
    std::lock_guard lock(fileMutex);
    file = std::filesystem::path(folder) / "ozlog.log";
  }
  return result;
}

uint64_t LogTail::Mark() {
  const auto path = File();
  std::error_code error;
  const auto size = path.empty() ? 0 : std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string LogTail::ErrorsSince(uint64_t mark) {
  const auto path = File();
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto end = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  if (end < mark) mark = 0;  // rotated since: the new file holds what came after
  const uint64_t length = std::min(end - mark, kMaxTailBytes);
  std::string text(length, '\0');
  in.seekg(static_cast<std::streamoff>(end - length));
  in.read(text.data(), static_cast<std::streamsize>(length));
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));

  // An entry starts with its "[date time]"; a message with line breaks continues on lines without.
  std::string errors;
  bool inError = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    const std::string_view line(text.data() + start, stop - start);
    start = stop + 1;
    if (line.size() > 1 && line[0] == '[' && std::isdigit(static_cast<unsigned char>(line[1]))) {
      inError = false;
      for (const auto level : kLevels) {
        if (const auto at = line.find(level); at != std::string_view::npos) {
          errors += std::string(line.substr(at + level.size())) + '\n';
          inError = true;
          break;
        }
      }
    } else if (inError && !line.empty()) {
      errors += std::string(line) + '\n';
    }
  }
  if (!errors.empty()) errors.pop_back();
  return errors;
}

}  // namespace orvixpy
