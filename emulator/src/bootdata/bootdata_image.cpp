#include "bootdata/bootdata_image.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace camemu {
namespace {

constexpr uint8_t kErased = 0xFF;
constexpr size_t kBinInfoSize = 20;

void PutLe(std::span<uint8_t> buffer, size_t offset, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) buffer[offset + i] = uint8_t(value >> (8 * i));
}

void PutBytes(std::span<uint8_t> buffer, size_t offset, std::span<const uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + offset);
}

// NUL-padded text field; longer text is cut to the field.
void PutText(std::span<uint8_t> buffer, size_t offset, const std::string& text, size_t size) {
  const size_t n = std::min(text.size(), size);
  std::fill_n(buffer.begin() + offset, size, 0);
  std::copy_n(text.begin(), n, buffer.begin() + offset);
}

uint32_t ByteSum(std::span<const uint8_t> bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
}

// Stand-in for the sensor configuration the ISP loads: a fixed pattern per seed.
std::vector<uint8_t> Content(const BootdataParams& params) {
  std::vector<uint8_t> content(params.contentLen);
  uint32_t state = 0x9E3779B9u * (params.contentSeed + 1u);
  for (uint8_t& byte : content) {
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  return content;
}

// The content checksum follows the header's rule: byte sum modulo 65535.
uint16_t ContentChecksum(std::span<const uint8_t> content) { return ByteSum(content) % 0xFFFF; }

std::vector<uint8_t> EepromWithContent(const BootdataParams& params, size_t headerSize,
                                       std::span<const uint8_t> content, size_t tailSize) {
  if (params.contentOffset < headerSize) {
    throw std::invalid_argument("bootdata content overlaps the header");
  }
  if (size_t(params.contentOffset) + content.size() + tailSize > kBootdataEepromSize) {
    throw std::invalid_argument("bootdata content does not fit the EEPROM");
  }
  std::vector<uint8_t> image(kBootdataEepromSize, kErased);
  PutBytes(image, params.contentOffset, content);
  return image;
}

}  // namespace

uint16_t HeaderFixChecksum(std::span<const uint8_t> header) {
  return ByteSum(header.first(101)) % 0xFFFF;
}

uint16_t HeaderTotalChecksum(std::span<const uint8_t> header) {
  return ByteSum(header.first(122)) % 0xFFFF;
}

uint16_t OspRecordChecksum(std::span<const uint8_t> record) {
  return uint16_t(ByteSum(record.first(78)));
}

std::vector<uint8_t> BuildHeaderV3(const BootdataParams& params, uint16_t contentChecksum) {
  std::vector<uint8_t> h(kHeaderV3Size, 0);
  h[0] = 3;
  PutLe(h, 1, params.contentOffset, 2);
  PutLe(h, 3, params.sensorType, 2);
  PutBytes(h, 5, params.sensorFuseId);
  PutText(h, 21, params.productName, 64);
  PutBytes(h, 85, params.lensId);
  PutBytes(h, 103, params.rmFwVersion);
  PutLe(h, 105, params.vendorFwVersion, 2);
  PutLe(h, 107, params.customNumber, 2);
  PutBytes(h, 109, params.buildDate);
  PutLe(h, 115, params.mipiDatarate, 2);
  PutLe(h, 117, params.contentLen, 4);
  PutLe(h, 121, contentChecksum, 2);
  PutLe(h, 101, HeaderFixChecksum(h), 2);
  PutLe(h, 123, HeaderTotalChecksum(h), 2);
  return h;
}

std::vector<uint8_t> BuildOspRecord(const OspRecordParams& p) {
  std::vector<uint8_t> r(kOspRecordSize, 0);
  struct Field {
    size_t offset;
    size_t size;
    uint32_t value;
  };
  const Field fields[] = {
      {0, 1, p.flag},
      {3, 2, p.width},
      {5, 2, p.height},
      {7, 1, p.formatCode},
      {9, 2, p.throughput},
      {11, 1, p.frameRate},
      {12, 4, p.exposureMin},
      {16, 4, p.exposureMax},
      {22, 1, p.exposureMode},
      {23, 4, p.exposureTime},
      {27, 1, p.gain},
      {28, 2, p.backlight},
      {30, 1, p.whiteBalanceMode},
      {31, 2, p.whiteBalanceTemperature},
      {33, 2, p.brightness},
      {35, 2, p.contrast},
      {37, 2, p.saturation},
      {39, 2, p.gamma},
      {41, 2, p.denoise},
      {43, 2, p.sharpness},
      {45, 1, p.flip},
      {46, 1, p.specialEffect},
      {49, 2, p.zoom},
      {51, 2, p.pan},
      {53, 2, p.tilt},
      {57, 2, p.flicker},
      {59, 1, p.jpegQuality},
  };
  for (const Field& f : fields) PutLe(r, f.offset, f.value, f.size);
  PutLe(r, 78, OspRecordChecksum(r), 2);
  return r;
}

std::vector<uint8_t> BuildPaxiEepromImage(const BootdataParams& params) {
  const std::vector<uint8_t> content = Content(params);
  std::vector<uint8_t> image = EepromWithContent(params, kHeaderV3Size, content, kOspRecordSize);
  PutBytes(image, 0, BuildHeaderV3(params, ContentChecksum(content)));
  PutBytes(image, params.contentOffset + content.size(), BuildOspRecord(params.osp));
  return image;
}

std::vector<uint8_t> BuildPaxiEepromImageV2(const BootdataParams& params) {
  const std::vector<uint8_t> content = Content(params);
  std::vector<uint8_t> image = EepromWithContent(params, kHeaderV2Size, content, 0);
  std::span<uint8_t> h(image.data(), kHeaderV2Size);
  std::fill(h.begin(), h.end(), 0);
  h[0] = 2;
  PutLe(h, 1, params.contentOffset, 2);
  PutText(h, 3, params.productName, 64);
  h[67] = params.rmFwVersion[0];
  h[132] = params.rmFwVersion[1];
  h[133] = uint8_t(params.vendorFwVersion);
  PutLe(h, 134, ByteSum(content), 4);
  PutLe(h, 138, params.contentLen, 4);
  return image;
}

std::vector<uint8_t> BuildErasedEepromImage() {
  return std::vector<uint8_t>(kBootdataEepromSize, kErased);
}

PaxsSections BuildPaxsSections(const BootdataParams& params,
                               const std::array<uint8_t, 4>& firmwareVersion,
                               uint32_t controlLen) {
  using L = PaxsFlashLayout;
  if (controlLen < L::kVersionOffset + firmwareVersion.size() || controlLen > L::kControlMaxLen) {
    throw std::invalid_argument("PAXS control section length out of range");
  }
  if (params.contentOffset < L::kOspOffset + kOspRecordSize) {
    throw std::invalid_argument("PAXS bootdata content overlaps the profile record");
  }
  if (uint64_t(params.contentOffset) + params.contentLen > L::kBootdataMaxLen) {
    throw std::invalid_argument("PAXS bootdata section does not fit the flash");
  }

  PaxsSections s;
  // The application image: vector table (stack top, reset handler), version, code stand-in.
  s.control.resize(controlLen);
  for (size_t i = 0; i < s.control.size(); ++i) s.control[i] = uint8_t(i * 7 + 3);
  PutLe(s.control, 0, 0x20008000u, 4);
  PutLe(s.control, L::kResetVectorOffset, L::kVersionOffset + 4 + 1, 4);  // Thumb entry
  PutBytes(s.control, L::kVersionOffset, firmwareVersion);

  const std::vector<uint8_t> content = Content(params);
  s.bootdata.assign(params.contentOffset + content.size(), kErased);
  PutBytes(s.bootdata, 0, BuildHeaderV3(params, ContentChecksum(content)));
  PutBytes(s.bootdata, L::kOspOffset, BuildOspRecord(params.osp));
  PutBytes(s.bootdata, params.contentOffset, content);
  return s;
}

std::vector<uint8_t> BuildPaxsFlashImage(const PaxsSections& sections) {
  using L = PaxsFlashLayout;
  if (sections.control.size() > L::kControlMaxLen ||
      sections.bootdata.size() > L::kBootdataMaxLen) {
    throw std::invalid_argument("PAXS section larger than its flash area");
  }
  std::vector<uint8_t> flash(L::kFlashSize, kErased);
  PutBytes(flash, L::kControlAddr, sections.control);
  PutBytes(flash, L::kBootdataAddr, sections.bootdata);
  return flash;
}

std::vector<uint8_t> BuildPaxsFirmwareFile(const PaxsSections& sections,
                                           const std::array<uint8_t, 4>& binVersion) {
  using L = PaxsFlashLayout;
  std::vector<uint8_t> file(kBinInfoSize, 0);
  PutBytes(file, 0, binVersion);
  PutLe(file, 4, L::kControlAddr, 4);
  PutLe(file, 8, sections.control.size(), 4);
  PutLe(file, 12, L::kBootdataAddr, 4);
  PutLe(file, 16, sections.bootdata.size(), 4);
  file.insert(file.end(), sections.control.begin(), sections.control.end());
  file.insert(file.end(), sections.bootdata.begin(), sections.bootdata.end());
  return file;
}

}  // namespace camemu
