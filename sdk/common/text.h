// Small text helpers shared across the library.
#pragma once

#include <string>
#include <vector>

namespace orvix {

std::string Join(const std::vector<std::string>& items, const std::string& separator);
std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace orvix
