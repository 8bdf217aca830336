/*
 * Converts between UTF-8 and wide strings one code point at a time. Widen decodes UTF-8 and splits
 * code points above 0xFFFF into surrogate pairs when wchar_t is 16 bits. Narrow joins a high
 * surrogate with the unit that follows it and re-encodes the result as UTF-8. Malformed UTF-8
 * turns into U+FFFD, not an error.
 */
#include "legacy/wide_text.h"

#include <cstdint>

namespace orvix::legacy {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from `text` at `at`; malformed sequences give the replacement character.
char32_t Decode(const std::string& text, size_t& at) {
  // at moves past the lead byte even on malformed input, so Widen's loop always advances.
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  // Bytes 0x80..0xBF are continuation bytes and cannot start a sequence, so they map to -1 and the
  // replacement character.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // When a sequence is truncated at the end, only the lead byte is consumed, and the remaining
  // bytes are decoded one by one afterwards.
  if (extra < 0 || at + static_cast<size_t>(extra) > text.size()) return kReplacement;
  // Keeps the lead byte's payload bits: extra 1 keeps 0x1F, 2 keeps 0x0F, 3 keeps 0x07.
  char32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<uint8_t>(text[at]);
    // at stays on the bad byte, so the next call decodes it as a lead.
    if ((next & 0xC0) != 0x80) return kReplacement;
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    code = code << 6 | (next & 0x3F);
    ++at;
  }
  return code > 0x10FFFF ? kReplacement : code;
}

void Encode(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::wstring Widen(const std::string& utf8) {
  std::wstring wide;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t code = Decode(utf8, at);
    if (sizeof(wchar_t) == 2 && code >= 0x10000) {
      // For U+1F600, 0x1F600 - 0x10000 = 0xF600, which gives 0xD83D from the top ten bits and
      // 0xDE00 from the bottom ten.
      wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(code);
    }
  }
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  std::string utf8;
  for (size_t at = 0; at < wide.size(); ++at) {
    auto code = static_cast<char32_t>(wide[at]);
    // A high surrogate in the last position is encoded on its own.
    if (sizeof(wchar_t) == 2 && code >= 0xD800 && code < 0xDC00 && at + 1 < wide.size()) {
      // This reverses Widen's split: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(wide[++at]) - 0xDC00);
    }
    Encode(code, utf8);
  }
  return utf8;
}

}  // namespace orvix::legacy
