#include "protocol/fixed_point.h"

#include <algorithm>
#include <cmath>

namespace orvix::fixed {

namespace {

// Integer and fraction parts of x in units of 1/2^bits: trunc(x) * 2^bits and
// trunc(|x - trunc(x)| * 2^bits). Clamped first so that the conversions are defined for any
// input; inside the 16-bit range nothing changes.
struct Parts {
  int64_t whole;
  int64_t fraction;
};

Parts Split(double x, int bits) {
  if (std::isnan(x)) x = 0.0;
  x = std::clamp(x, -65536.0, 65536.0);
  const double whole = std::trunc(x);
  const double scale = static_cast<double>(1 << bits);
  return {static_cast<int64_t>(whole) * (int64_t{1} << bits),
          static_cast<int64_t>(std::trunc(std::fabs(x - whole) * scale))};
}

uint16_t Signed(double x, int bits) {
  const Parts p = Split(x, bits);
  const int64_t value = x < 0 ? p.whole - p.fraction : p.whole + p.fraction;
  return static_cast<uint16_t>(value & 0xFFFF);
}

}  // namespace

uint16_t EncodeS3_12(double x) { return Signed(x, 12); }

double DecodeS3_12(uint16_t v) {
  const int signedValue = static_cast<int16_t>(v);
  return (signedValue & 0x0FFF) / 4096.0 + (signedValue >> 12);
}

uint16_t EncodeS7_8(double x) { return Signed(x, 8); }

double DecodeS7_8(uint16_t v) {
  const int high = v >> 8;
  const int whole = (v & 0xFF00) <= 0x0F00 ? high : high - 256;
  return whole + (v & 0xFF) / 256.0;
}

uint16_t EncodeU8_8(double x) { return Signed(x, 8); }

double DecodeU8_8(uint16_t v) { return (v >> 8) + (v & 0xFF) / 256.0; }

uint16_t EncodeOffsetU4_12(double x, double offset) { return Signed(x + offset, 12); }

double DecodeOffsetU4_12(uint16_t v, double offset) { return (v & 0x0FFF) / 4096.0 + (v >> 12) - offset; }

uint16_t EncodeOffsetU8_8(double x, double offset) { return Signed(x + offset, 8); }

double DecodeOffsetU8_8(uint16_t v, double offset) {
  const int high = v >> 8;
  return (v & 0xFF) / 256.0 + (high > 128 ? high - 256 : high) - offset;
}

std::optional<uint16_t> CodeList::CodeOf(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= codes.size()) return std::nullopt;
  return codes[static_cast<size_t>(index)];
}

std::optional<int> CodeList::IndexOf(uint16_t code) const {
  const auto it = std::find(codes.begin(), codes.end(), code);
  if (it == codes.end()) return std::nullopt;
  return static_cast<int>(it - codes.begin());
}

}  // namespace orvix::fixed
