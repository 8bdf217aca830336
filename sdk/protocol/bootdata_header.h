// Bootdata headers: the record at the start of every bootdata image, on the camera and in the
// image files of both own families. Reading them from files, their field map and the version-3
// checksums.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/status.h"
#include "orvixsdk/orvixsdk.h"
#include "protocol/register_port.h"

namespace orvix::bootdata {

// One version-3 header field seen as big-endian 16-bit words: the field starts in the word at
// `wordOffset`, in its high byte for start bit 15 and in its low byte for start bit 7.
struct HeaderField {
  const char* key;
  uint16_t wordOffset;
  uint8_t startBit;
  uint32_t bits;
};

// The sixteen fields in header order; "ProfileCheck" is the byte behind the header.
std::span<const HeaderField> HeaderFieldMap();

// The header byte a field starts at.
constexpr uint32_t FirstByte(const HeaderField& field) { return field.wordOffset + (field.startBit >= 8 ? 0 : 1); }

// The bootdata checksum: the sum of the bytes modulo 65535 (not 65536).
uint16_t Checksum(std::span<const uint8_t> bytes);

// Version-3 checksums. The fixed checksum covers bytes 0..100, the total checksum bytes 0..121
// (so it depends on the fixed checksum, not on byte 122).
uint16_t FixChecksum(const OxHeaderV3& header);
uint16_t TotalChecksum(const OxHeaderV3& header);
// Stores both checksums, fixed first.
void StampChecksums(OxHeaderV3& header);

// The header at the start of a bootdata file. On success `header` owns a new record; on a
// version mismatch it holds the bytes read.
int ReadHeaderV2FromFile(const std::string& path, std::unique_ptr<OxHeaderV2>& header);
// As above for version 3, from an ISP-family bootdata image or, through its BinInfo, from a PAXS
// firmware image.
int ReadHeaderV3FromFile(const std::string& path, std::unique_ptr<OxHeaderV3>& header);
// The header that opens the bootdata section of a PAXS firmware image, behind its BinInfo and
// control section. `header` stays empty when the image is cut before the header's position;
// `binVersion`, when given, receives the image's version bytes once the BinInfo was read.
int ReadPaxsHeaderV3FromFile(const std::string& path, std::unique_ptr<OxHeaderV3>& header,
                             std::optional<std::array<uint8_t, 4>>* binVersion = nullptr);

// The header on the camera, where its port says it is: the version byte, or the whole record.
Status ReadHeaderVersion(RegisterPort& port, uint8_t& version);
Status ReadHeaderV2(RegisterPort& port, OxHeaderV2& header);
Status ReadHeaderV3(RegisterPort& port, OxHeaderV3& header);

}  // namespace orvix::bootdata
