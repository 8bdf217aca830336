// Every path the SDK takes or gives is UTF-8 text. On Windows the narrow file functions read text in
// the ANSI code page instead, so a path becomes a filesystem path (UTF-16 there) through PathOf once
// and is opened only as that; names the system gives come back through Utf8OfPath.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvix {

inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace orvix
