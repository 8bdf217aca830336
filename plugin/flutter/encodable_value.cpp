/*
 * Implements the key ordering EncodableMap uses: values of different types compare by their
 * position in the variant, values of the same type by content, recursing into lists and maps.
 */
#include "flutter/encodable_value.h"

#include <algorithm>
#include <type_traits>

namespace flutter {

bool EncodableValueLess::operator()(const EncodableValue& lhs, const EncodableValue& rhs) const {
  // Type decides first: any bool sorts before any int32_t, whatever their values.
  if (lhs.index() != rhs.index()) return lhs.index() < rhs.index();
  return std::visit(
      [&](const auto& left) -> bool {
        using V = std::decay_t<decltype(left)>;
        // The indices matched above, so std::get cannot throw here.
        const auto& right = std::get<V>(rhs);
        if constexpr (std::is_same_v<V, std::monostate>) {
          // Two nulls are equal.
          return false;
        } else if constexpr (std::is_same_v<V, EncodableList>) {
          return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), *this);
        } else if constexpr (std::is_same_v<V, EncodableMap>) {
          return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                              [this](const auto& a, const auto& b) {
                                                // Map entries compare by key first and fall back to
                                                // the value only when the keys are equal.
                                                if ((*this)(a.first, b.first)) return true;
                                                if ((*this)(b.first, a.first)) return false;
                                                return (*this)(a.second, b.second);
                                              });
        } else if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) {
          return left < right;
        } else {  // typed lists
          return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
        }
      },
      static_cast<const EncodableValueVariant&>(lhs));
}

}  // namespace flutter
