// A small reader for the Windows-style INI files the legacy logger is configured with.
#pragma once

#include <string>

namespace orvix {

// The value of `key` in `[section]` of the file at `path`, trimmed of surrounding blanks and cut
// to `maxLength` characters; `fallback` when the file, section or key is absent.
// Section and key names compare without regard to case, as the platform's INI reader does.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& fallback, size_t maxLength);

}  // namespace orvix
