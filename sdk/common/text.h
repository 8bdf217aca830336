// Small text helpers shared across the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvix {

std::string Join(const std::vector<std::string>& items, const std::string& separator);
std::vector<std::string> Split(const std::string& text, char separator);

// Whether the arrays and objects of a JSON text nest at most `maxDepth` deep. Brackets inside
// strings do not count; the text need not be valid JSON. Runs in one pass, stopping at the first
// level too deep, so that it can guard parsers and validators whose cost grows with the depth.
bool JsonNestingWithin(std::string_view text, size_t maxDepth);

}  // namespace orvix
