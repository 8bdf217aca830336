// An extension-unit transfer at the length the device takes for the selector. The length a
// request carries comes from the firmware's rules; the device's own (UVC GET_LEN) wins: a SET
// shorter than it is padded with zeros and a longer one cut, a GET is read at the device's length
// and handed back at the caller's, cut or padded with zeros.
#pragma once

#include <cstdint>
#include <vector>

class ExtensionPayload {
 public:
  // `deviceLength` 0: the device did not say, and the caller's buffer is used as it is. `scratch`
  // holds a resized payload; the caller keeps it between transfers.
  ExtensionPayload(bool set, uint8_t* data, uint16_t length, uint16_t deviceLength, std::vector<uint8_t>& scratch);

  bool Resized() const { return data_ != callerData_; }
  uint8_t* Data() const { return data_; }
  uint16_t Length() const { return length_; }
  // After a GET that succeeded: the device's answer in the caller's buffer.
  void Deliver() const;

 private:
  bool set_;
  uint8_t* callerData_;
  uint16_t callerLength_;
  uint8_t* data_;
  uint16_t length_;
};
