#include "protocol/bootdata_header.h"

#include <array>
#include <sstream>

#include "common/logger.h"
#include "common/regular_file.h"

namespace orvix::bootdata {

namespace {

constexpr HeaderField kHeaderFields[] = {
    {"HeaderVersion", 0, 15, 8},    {"ContentOffset", 0, 7, 16},   {"SensorType", 2, 7, 16},
    {"SensorFuseID", 4, 7, 128},    {"ProductName", 20, 7, 512},   {"LensID", 84, 7, 128},
    {"FixChecksum", 100, 7, 16},    {"RMFWVersion", 102, 7, 16},   {"VendorFWVersion", 104, 7, 16},
    {"CustomNumber", 106, 7, 16},   {"BuildDate", 108, 7, 32},     {"MIPIDataRate", 114, 7, 16},
    {"ContentLength", 116, 7, 32},  {"ContentChecksum", 120, 7, 16}, {"TotalChecksum", 122, 7, 16},
    {"ProfileCheck", 124, 7, 8},
};

constexpr size_t kFixChecksumAt = 101;
constexpr size_t kTotalChecksumAt = 123;
constexpr size_t kTotalChecksumEnd = 122;  // the sum stops before the high byte of contentChecksum

// The prefix of a PAXS firmware image: the control section, then the bootdata section.
struct BinInfo {
  std::array<uint8_t, 4> binVersion;
  uint32_t controlAddr;
  uint32_t controlLen;
  uint32_t bootdataAddr;
  uint32_t bootdataLen;
};
constexpr size_t kBinInfoSize = 20;

std::span<const uint8_t> Bytes(const OxHeaderV3& header, size_t end) {
  return {reinterpret_cast<const uint8_t*>(&header), end};
}

void StoreLittleEndian(OxHeaderV3& header, size_t at, uint16_t value) {
  auto* bytes = reinterpret_cast<uint8_t*>(&header);
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t LittleEndian32(const uint8_t* bytes) {
  return bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

BinInfo ParseBinInfo(const std::array<uint8_t, kBinInfoSize>& raw) {
  return {{raw[0], raw[1], raw[2], raw[3]},
          LittleEndian32(&raw[4]),
          LittleEndian32(&raw[8]),
          LittleEndian32(&raw[12]),
          LittleEndian32(&raw[16])};
}

// Reads exactly sizeof(Record) bytes into `record`; false on a short read.
template <class Record>
bool ReadRecord(std::istream& file, Record& record) {
  file.read(reinterpret_cast<char*>(&record), sizeof(Record));
  return static_cast<size_t>(file.gcount()) == sizeof(Record);
}

// The whole file in memory, from a regular file of a sensible size only; a failed stream otherwise.
std::istringstream OpenImage(const std::string& path) {
  std::string bytes;
  if (ReadRegularFile(path, kMaxDataFileBytes, bytes) != FileReadResult::kOk) {
    std::istringstream failed;
    failed.setstate(std::ios::failbit);
    return failed;
  }
  return std::istringstream(std::move(bytes), std::ios::binary);
}

}  // namespace

int ReadPaxsHeaderV3FromFile(const std::string& path, std::unique_ptr<OxHeaderV3>& header,
                             std::optional<std::array<uint8_t, 4>>* binVersion) {
  auto file = OpenImage(path);
  if (!file) {
    OX_ERROR("Open Bootdata File Fail! binfile path={}", path);
    return -1;
  }
  std::array<uint8_t, kBinInfoSize> raw{};
  if (!ReadRecord(file, raw)) {
    OX_ERROR("Failed to read BinInfo");
    return -1;
  }
  const BinInfo info = ParseBinInfo(raw);
  if (binVersion) *binVersion = info.binVersion;
  OX_DEBUG("Bin file version: {}.{}.{}.{}", info.binVersion[0], info.binVersion[1], info.binVersion[2],
           info.binVersion[3]);

  // A seek past the end succeeds on most systems: check the lengths against the file instead.
  file.seekg(0, std::ios::end);
  const uint64_t size = static_cast<uint64_t>(file.tellg());
  const uint64_t headerAt = kBinInfoSize + uint64_t{info.controlLen};
  if (headerAt > size || !file.seekg(static_cast<std::streamoff>(headerAt), std::ios::beg)) {
    OX_ERROR("Failed to seek to header position");
    return -1;
  }
  if (!header) header = std::make_unique<OxHeaderV3>();
  if (info.bootdataLen < sizeof(OxHeaderV3) || headerAt + info.bootdataLen > size || !ReadRecord(file, *header)) {
    OX_ERROR("Failed to read header");
    return -1;
  }
  if (header->headerVersion != 3) {
    OX_WARN("Invalid header version: {}", header->headerVersion);
    return -1;
  }
  return 0;
}

std::span<const HeaderField> HeaderFieldMap() { return kHeaderFields; }

uint16_t Checksum(std::span<const uint8_t> bytes) {
  uint64_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  return static_cast<uint16_t>(sum % 65535);
}

uint16_t FixChecksum(const OxHeaderV3& header) { return Checksum(Bytes(header, kFixChecksumAt)); }

uint16_t TotalChecksum(const OxHeaderV3& header) { return Checksum(Bytes(header, kTotalChecksumEnd)); }

void StampChecksums(OxHeaderV3& header) {
  StoreLittleEndian(header, kFixChecksumAt, FixChecksum(header));
  StoreLittleEndian(header, kTotalChecksumAt, TotalChecksum(header));
}

int ReadHeaderV2FromFile(const std::string& path, std::unique_ptr<OxHeaderV2>& header) {
  auto file = OpenImage(path);
  if (!file) {
    OX_ERROR("Open Bootdata File Fail! binfile path={}", path);
    return -1;
  }
  header = std::make_unique<OxHeaderV2>();
  if (!ReadRecord(file, *header)) {
    OX_ERROR("Failed to read header from file");
    return -1;
  }
  if (header->headerVersion != 2) {
    OX_WARN("Invalid header version: {}", header->headerVersion);
    return -1;
  }
  OX_DEBUG("Valid OxHeaderV2 found");
  return 0;
}

int ReadHeaderV3FromFile(const std::string& path, std::unique_ptr<OxHeaderV3>& header) {
  {
    auto file = OpenImage(path);
    if (!file) {
      OX_ERROR("Open Bootdata File Fail! binfile path={}", path);
      return -1;
    }
    header = std::make_unique<OxHeaderV3>();
    if (!ReadRecord(file, *header)) {
      OX_ERROR("Failed to read header from file");
      return -1;
    }
  }
  if (header->headerVersion == 3) {
    OX_DEBUG("Valid OxHeaderV3 found");
    return 0;
  }
  OX_DEBUG("Not a valid OxHeaderV3, trying PAXS format");
  return ReadPaxsHeaderV3FromFile(path, header);
}

namespace {

// Both records are plain bytes, read in one transfer.
template <class Header>
Status ReadRecord(RegisterPort& port, Header& header) {
  const HeaderLocation at = port.Header();
  return port.I2CRead(at.device, 2, at.reg, std::span(reinterpret_cast<uint8_t*>(&header), sizeof(Header)));
}

}  // namespace

Status ReadHeaderVersion(RegisterPort& port, uint8_t& version) {
  const HeaderLocation at = port.Header();
  return port.ReadByte(at.device, 2, at.reg, version);
}

Status ReadHeaderV2(RegisterPort& port, OxHeaderV2& header) { return ReadRecord(port, header); }
Status ReadHeaderV3(RegisterPort& port, OxHeaderV3& header) { return ReadRecord(port, header); }

}  // namespace orvix::bootdata
