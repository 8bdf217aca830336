// Hexadecimal text of the upgraders' inputs (fuse IDs, the unlock password setting).
#pragma once

namespace orvix {

// 0..15 for a hexadecimal digit of either case, -1 for anything else.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace orvix
