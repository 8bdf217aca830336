// Fixed-point and coded forms in which the cameras store image-feature values in 16-bit
// registers. Pure functions; callers check ranges first (values outside what 16 bits can hold
// wrap, they never overflow).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orvix::fixed {

// Signed, 12 fraction bits (two's complement in 16 bits).
uint16_t EncodeS3_12(double x);
double DecodeS3_12(uint16_t v);

// Signed, 8 fraction bits; the integer part reads as negative only above 0x0F00.
uint16_t EncodeS7_8(double x);
double DecodeS7_8(uint16_t v);

// Unsigned, 8 fraction bits: integer part in the high byte.
uint16_t EncodeU8_8(double x);
double DecodeU8_8(uint16_t v);

// x + offset stored unsigned with 12 fraction bits.
uint16_t EncodeOffsetU4_12(double x, double offset);
double DecodeOffsetU4_12(uint16_t v, double offset);

// x + offset stored unsigned with 8 fraction bits; a high byte above 128 reads as negative.
uint16_t EncodeOffsetU8_8(double x, double offset);
double DecodeOffsetU8_8(uint16_t v, double offset);

// A small index that selects a register code from a fixed list.
struct CodeList {
  std::span<const uint16_t> codes;

  std::optional<uint16_t> CodeOf(int index) const;
  std::optional<int> IndexOf(uint16_t code) const;
};

}  // namespace orvix::fixed
