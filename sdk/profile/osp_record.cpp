#include "profile/osp_record.h"

#include <memory>

#include "protocol/bootdata_header.h"

namespace orvix::osp {
namespace {

// The 128 KiB EEPROM answers in two 64 KiB blocks.
constexpr uint8_t kEepromLowerBlock = 0x54;
constexpr uint8_t kEepromUpperBlock = 0x55;
constexpr uint32_t kLastLowerAddress = 0xFFFE;

}  // namespace

uint16_t ComputedChecksum(std::span<const uint8_t> record) {
  uint16_t sum = 0;  // at most 78 * 255: no wrap
  for (size_t i = 0; i < kChecksum; ++i) sum = static_cast<uint16_t>(sum + record[i]);
  return sum;
}

uint16_t StoredChecksum(std::span<const uint8_t> record) {
  return static_cast<uint16_t>(record[kChecksum] | record[kChecksum + 1] << 8);
}

void StoreChecksum(std::span<uint8_t> record) {
  const uint16_t sum = ComputedChecksum(record);
  record[kChecksum] = static_cast<uint8_t>(sum);
  record[kChecksum + 1] = static_cast<uint8_t>(sum >> 8);
}

Status PaxiRecordLocation(RegisterPort& port, HeaderLocation& at) {
  auto header = std::make_unique<OxHeaderV3>();
  if (!Ok(bootdata::ReadHeaderV3(port, *header))) return Status::kFailed;
  const uint64_t address = uint64_t{header->contentOffset} + header->contentLen;
  at = {address > kLastLowerAddress ? kEepromUpperBlock : kEepromLowerBlock, static_cast<uint16_t>(address)};
  return Status::kOk;
}

}  // namespace orvix::osp
