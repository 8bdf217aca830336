#include "common/ini_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

#include "common/regular_file.h"

namespace orvix {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback, size_t maxLength) {
  std::string bytes;
  if (ReadRegularFile(path, kMaxConfigFileBytes, bytes) != FileReadResult::kOk) return fallback.substr(0, maxLength);
  std::istringstream in(std::move(bytes));
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.front() == '[') {
      const auto close = text.find(']');
      inSection = close != std::string_view::npos && EqualsNoCase(Trim(text.substr(1, close - 1)), section);
      continue;
    }
    const auto equals = text.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    if (EqualsNoCase(Trim(text.substr(0, equals)), key)) {
      return std::string(Trim(text.substr(equals + 1)).substr(0, maxLength));
    }
  }
  return fallback.substr(0, maxLength);
}

}  // namespace orvix
