// Integers on their way from callers into the narrower types and register fields the devices take:
// a value that does not fit is refused, never cut down to the bits that do.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace orvix {

// `value` as To, or nothing when To cannot hold it.
template <class To, class From>
constexpr std::optional<To> Narrow(From value) {
  if (!std::in_range<To>(value)) return std::nullopt;
  return static_cast<To>(value);
}

// Whether `value` fits an unsigned field of `bits` bits.
template <class From>
constexpr bool FitsBits(From value, unsigned bits) {
  if (!std::in_range<uint64_t>(value)) return false;
  return bits >= 64 || static_cast<uint64_t>(value) >> bits == 0;
}

}  // namespace orvix
