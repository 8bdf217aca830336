// Raw USB descriptors of a UVC camera, shaped like a real one: the device descriptor, then a
// configuration with an interface association, the VideoControl interface (header, camera
// terminal, processing unit, extension units, output terminal, interrupt endpoint) and a
// VideoStreaming interface.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/linux/uvc_descriptors.h"

namespace usbdesc {

struct ExtensionUnit {
  uint8_t unitId;
  UsbGuid guid;
};

inline constexpr UsbGuid kOtherVendorGuid = {0x41, 0x76, 0x9E, 0xA2, 0x04, 0xDE, 0xE3, 0x47,
                                             0x8B, 0x2B, 0xF4, 0x34, 0x1A, 0xFF, 0x00, 0x3B};

class Builder {
 public:
  Builder& Bytes(std::initializer_list<uint8_t> bytes) {
    out_.insert(out_.end(), bytes);
    return *this;
  }

  Builder& Device() {
    return Bytes({18, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 0x7A, 0x2B, 0x22, 0x08, 0x00, 0x01, 1, 2, 3, 1});
  }

  // A configuration whose VideoControl interface is `vcInterface` (streaming is the next one).
  Builder& Configuration(uint8_t vcInterface, std::initializer_list<ExtensionUnit> units) {
    const size_t start = out_.size();
    Bytes({9, 0x02, 0, 0, 2, 1, 0, 0x80, 250});
    Bytes({8, 0x0B, vcInterface, 2, 0x0E, 0x03, 0x00, 0});  // interface association
    Bytes({9, 0x04, vcInterface, 0, 1, 0x0E, 0x01, 0x00, 0});
    const size_t header = out_.size();
    Bytes({13, 0x24, 0x01, 0x10, 0x01, 0, 0, 0x80, 0x8D, 0x5B, 0x00, 1, static_cast<uint8_t>(vcInterface + 1)});
    Bytes({18, 0x24, 0x02, 1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x0A, 0x2A, 0x02});  // camera terminal
    Bytes({13, 0x24, 0x05, 2, 1, 0, 0, 3, 0x7F, 0x17, 0x00, 0, 0});                     // processing unit
    uint8_t source = 2;
    for (const ExtensionUnit& unit : units) {
      Bytes({27, 0x24, 0x06, unit.unitId});
      out_.insert(out_.end(), unit.guid.begin(), unit.guid.end());
      Bytes({12, 1, source, 2, 0xFF, 0x0F, 0});
      source = unit.unitId;
    }
    Bytes({9, 0x24, 0x03, 4, 0x01, 0x01, 0, source, 0});  // output terminal
    PatchLength(header + 5, out_.size() - header);
    Bytes({7, 0x05, 0x83, 0x03, 0x10, 0x00, 0x06});
    Bytes({5, 0x25, 0x03, 0x10, 0x00});
    Bytes({9, 0x04, static_cast<uint8_t>(vcInterface + 1), 0, 1, 0x0E, 0x02, 0x00, 0});
    Bytes({14, 0x24, 0x01, 1, 0x4D, 0x00, 0x81, 0, 4, 0, 0, 0, 1, 0});  // input header
    Bytes({27, 0x24, 0x04, 1, 1, 0x59, 0x55, 0x59, 0x32, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
           0x00, 0x38, 0x9B, 0x71, 16, 1, 0, 0, 0, 0});  // uncompressed format
    Bytes({7, 0x05, 0x81, 0x02, 0x00, 0x02, 0x00});
    PatchLength(start + 2, out_.size() - start);
    return *this;
  }

  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  void PatchLength(size_t at, size_t length) {
    out_[at] = static_cast<uint8_t>(length);
    out_[at + 1] = static_cast<uint8_t>(length >> 8);
  }

  std::vector<uint8_t> out_;
};

// A PAXI-like camera: VideoControl interface 0, the vendor extension unit as unit 3.
inline std::vector<uint8_t> OwnCameraDescriptors(uint8_t unitId = 3) {
  return Builder().Device().Configuration(0, {{unitId, kOrvixExtensionUnitGuid}}).Take();
}

}  // namespace usbdesc
