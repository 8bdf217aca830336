/*
 * Resizes an extension-unit transfer to the device's length in a scratch buffer and, after a GET,
 * copies the answer back into the caller's buffer at the caller's length.
 */
#include "platform/extension_payload.h"

#include <algorithm>
#include <cstring>

ExtensionPayload::ExtensionPayload(bool set, uint8_t* data, uint16_t length, uint16_t deviceLength,
                                   std::vector<uint8_t>& scratch)
    : set_(set), callerData_(data), callerLength_(length), data_(data), length_(length) {
  // With no device length, or an equal one, the caller's buffer is used, so Resized stays false.
  if (deviceLength == 0 || deviceLength == length) return;
  scratch.assign(deviceLength, 0);
  // A SET of 4 bytes to a device length of 6 sends the 4 bytes, then 2 zeros.
  if (set && data) std::memcpy(scratch.data(), data, std::min(length, deviceLength));
  data_ = scratch.data();
  length_ = deviceLength;
}

void ExtensionPayload::Deliver() const {
  if (set_ || !Resized() || !callerData_) return;
  std::memcpy(callerData_, data_, std::min(callerLength_, length_));
  // A GET of 2 device bytes into a 4-byte buffer leaves its last 2 bytes zeroed.
  if (callerLength_ > length_) std::memset(callerData_ + length_, 0, callerLength_ - length_);
}
