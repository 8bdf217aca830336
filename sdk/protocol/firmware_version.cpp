#include "protocol/firmware_version.h"

#include <fmt/format.h>

#include <cctype>
#include <vector>

#include "common/text.h"

namespace orvix {

namespace {

constexpr size_t kPieces = 4;

// A piece's leading decimal digits (0 when there are none), reduced to its low 8 bits.
uint8_t PieceByte(const std::string& piece) {
  unsigned value = 0;
  for (const unsigned char c : piece) {
    if (!std::isdigit(c)) break;
    value = (value * 10 + (c - '0')) & 0xFF;  // the low 8 bits of a number only need its low 8 bits
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

std::string FormatFirmwareVersion(const std::array<uint8_t, 4>& bytes) {
  return fmt::format("{:02}.{:02}.{:02}.{:02}", bytes[0], bytes[1], bytes[2], bytes[3]);
}

int CompareFirmwareVersion(const std::string& a, const std::string& b) {
  const std::vector<std::string> left = Split(a, '.');
  if (left.size() < kPieces) return -1;
  const std::vector<std::string> right = Split(b, '.');
  for (size_t i = 0; i < kPieces; ++i) {
    const uint8_t x = PieceByte(left[i]);
    const uint8_t y = i < right.size() ? PieceByte(right[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace orvix
