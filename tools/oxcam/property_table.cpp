/*
 * Renders the JSON rows that DescribeProperty builds as a fixed-width text table: a heading row,
 * then one row for each entry, with each cell turned into text by Cell.
 */
#include "property_table.h"

#include <fmt/format.h>

namespace oxcam {
namespace {

// A null part shows as "-", the auto flag as "auto" or "manual", and any other value as its JSON
// text, so numbers print as plain digits.
std::string Cell(const nlohmann::json& value) {
  if (value.is_null()) return "-";
  if (value.is_boolean()) return value.get<bool>() ? "auto" : "manual";
  return value.dump();
}

std::string Row(const std::string& property, const std::string& value, const std::string& flag, const std::string& min,
                const std::string& max, const std::string& step, const std::string& def) {
  return fmt::format("{:<26} {:>8} {:<6} {:>8} {:>8} {:>5} {:>8}\n", property, value, flag, min, max, step, def);
}

}  // namespace

std::string PropertyTable(const nlohmann::json& rows) {
  std::string text = Row("property", "value", "flag", "min", "max", "step", "default");
  for (const auto& row : rows) {
    text += Row(row["property"].get<std::string>(), Cell(row["value"]), Cell(row["auto"]), Cell(row["min"]),
                Cell(row["max"]), Cell(row["step"]), Cell(row["default"]));
  }
  return text;
}

}  // namespace oxcam
