#include "eeprom/profile_flag.h"

#include "bootdata/bootdata_image.h"
#include "eeprom/bootdata_eeprom.h"

namespace camemu {

namespace {
constexpr size_t kContentOffsetAt = 1;
constexpr size_t kContentLenAt = 117;
constexpr size_t kChecksumAt = 78;
}  // namespace

bool WriteProfileFlag(BootdataEeprom& eeprom, uint8_t flag) {
  std::vector<uint8_t> header = eeprom.Bytes(0, kHeaderV3Size);
  if (header[0] != 3) return false;
  uint32_t offset = header[kContentOffsetAt] | header[kContentOffsetAt + 1] << 8;
  uint32_t length = static_cast<uint32_t>(header[kContentLenAt]) |
                    static_cast<uint32_t>(header[kContentLenAt + 1]) << 8 |
                    static_cast<uint32_t>(header[kContentLenAt + 2]) << 16 |
                    static_cast<uint32_t>(header[kContentLenAt + 3]) << 24;
  uint64_t at = uint64_t{offset} + length;
  if (at + kOspRecordSize > BootdataEeprom::kSize) return false;
  std::vector<uint8_t> record = eeprom.Bytes(static_cast<uint32_t>(at), kOspRecordSize);
  record[0] = flag;
  uint16_t sum = OspRecordChecksum(record);
  record[kChecksumAt] = static_cast<uint8_t>(sum);
  record[kChecksumAt + 1] = static_cast<uint8_t>(sum >> 8);
  eeprom.SetBytes(static_cast<uint32_t>(at), record);
  return true;
}

}  // namespace camemu
