// The values the standard codec carries: a variant over the codec's types.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace flutter {

class EncodableValue;

// Orders values by type, then by content. Spelled out rather than taken from std::variant, whose
// C++20 ordering cannot see through a variant that contains itself.
struct EncodableValueLess {
  bool operator()(const EncodableValue& lhs, const EncodableValue& rhs) const;
};

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue, EncodableValueLess>;

using EncodableValueVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList, EncodableMap,
                 std::vector<float>>;

class EncodableValue : public EncodableValueVariant {
 public:
  using EncodableValueVariant::EncodableValueVariant;
  EncodableValue() = default;
  // A string literal is a string, not a bool.
  explicit EncodableValue(const char* text) : EncodableValueVariant(std::string(text)) {}
  EncodableValue& operator=(const char* text) {
    *this = EncodableValue(text);
    return *this;
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }
};

}  // namespace flutter
