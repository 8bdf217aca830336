// The table of a camera's controls that 'isp N list' and 'uvc N list' print: value, automatic
// flag, range and default of each, "-" where the camera cannot tell.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace oxcam {

// One row. `get(value, flag)` and `range(min, max, step, def)` are the SDK's calls for the
// property (0 on success), in the SDK's integer type T; a part whose call fails stays null.
template <typename T, typename Get, typename Range>
nlohmann::json DescribeProperty(const char* name, Get&& get, Range&& range) {
  nlohmann::json entry = {{"property", name}, {"value", nullptr}, {"auto", nullptr}, {"min", nullptr},
                          {"max", nullptr},   {"step", nullptr},  {"default", nullptr}};
  T value = 0;
  int flag = 0;
  if (get(value, flag) == 0) {
    entry["value"] = value;
    entry["auto"] = flag == 1;
  }
  T min = 0, max = 0, step = 0, def = 0;
  if (range(min, max, step, def) == 0) {
    entry["min"] = min;
    entry["max"] = max;
    entry["step"] = step;
    entry["default"] = def;
  }
  return entry;
}

// The rows as a text table with a heading.
std::string PropertyTable(const nlohmann::json& rows);

}  // namespace oxcam
