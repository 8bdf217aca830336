/*
 * Reads the four hex digits at the fixed offsets 4 and 13 of a wide hardware-ID text as the vendor
 * and product IDs. HexId throws on a text that is too short or on a non-hex digit, and
 * ParseHardwareId writes its outputs only once both IDs have parsed.
 */
#include "legacy/hardware_id.h"

#include <cwctype>
#include <stdexcept>

#include "legacy/wide_text.h"

namespace orvix::legacy {
namespace {

// vid_XXXX&pid_YYYY: the two IDs' positions in the text.
constexpr size_t kVendorIdAt = 4;
constexpr size_t kProductIdAt = 13;
constexpr size_t kIdDigits = 4;

uint16_t HexId(const std::wstring& text, size_t at) {
  if (text.size() < at + kIdDigits) throw std::out_of_range("hardware ID too short: " + Narrow(text));
  uint16_t id = 0;
  for (size_t i = at; i < at + kIdDigits; ++i) {
    if (!std::iswxdigit(static_cast<wint_t>(text[i]))) {
      throw std::invalid_argument("hardware ID not hexadecimal: " + Narrow(text));
    }
    const wchar_t c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i])));
    // Digits are folded in high nibble first; for example, "04b4" or "04B4" gives 0x04B4.
    id = static_cast<uint16_t>(id << 4 | (c <= L'9' ? c - L'0' : c - L'a' + 10));
  }
  return id;
}

}  // namespace

void ParseHardwareId(const std::wstring& text, uint16_t& vendorId, uint16_t& productId) {
  // The vendor ID waits in a local variable. A throw while reading the product ID therefore leaves
  // both outputs untouched.
  const uint16_t vendor = HexId(text, kVendorIdAt);
  productId = HexId(text, kProductIdAt);
  vendorId = vendor;
}

}  // namespace orvix::legacy
