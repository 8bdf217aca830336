// Builders of the non-volatile images the emulated cameras boot from: the PAXI bootdata EEPROM,
// the PAXS micro-controller flash, and the PAXS firmware file an upgrade writes into that flash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace camemu {

inline constexpr size_t kBootdataEepromSize = 128 * 1024;
inline constexpr size_t kHeaderV2Size = 144;
inline constexpr size_t kHeaderV3Size = 125;
inline constexpr size_t kOspRecordSize = 84;

// Where things sit in the PAXS micro-controller's flash. The application is linked for these
// addresses; the bootdata section starts with the header, the profile record follows at +0x100.
struct PaxsFlashLayout {
  static constexpr uint32_t kFlashSize = 0x40000;
  static constexpr uint32_t kControlAddr = 0x00000000;
  static constexpr uint32_t kControlMaxLen = 0x10000;
  static constexpr uint32_t kBootdataAddr = 0x00010000;
  static constexpr uint32_t kBootdataMaxLen = kFlashSize - kBootdataAddr;
  static constexpr uint32_t kOspOffset = 0x100;  // inside the bootdata section
  // The application's reset vector (second word of its vector table): erased means no
  // application, and the micro-controller stays in its boot-strap loader.
  static constexpr uint32_t kResetVectorOffset = 4;
  // Four firmware version bytes the application reports at its register 0x3000.
  static constexpr uint32_t kVersionOffset = 0xC0;
};

// The on-camera profile record, the fields the camera firmware applies.
struct OspRecordParams {
  uint8_t flag = 0;
  uint16_t width = 1920;
  uint16_t height = 1080;
  uint8_t formatCode = 0x50;  // 0x50 YUV 4:2:2, 0x01 MJPG
  uint16_t throughput = 0;
  uint8_t frameRate = 30;
  uint32_t exposureMin = 1;
  uint32_t exposureMax = 33333;
  uint8_t exposureMode = 0x0C;
  uint32_t exposureTime = 10000;
  uint8_t gain = 1;
  uint16_t backlight = 0;       // s7.8
  uint8_t whiteBalanceMode = 0x0F;
  uint16_t whiteBalanceTemperature = 5000;
  uint16_t brightness = 0;      // s3.12
  uint16_t contrast = 0;        // s3.12
  uint16_t saturation = 0x1000; // s3.12
  uint16_t gamma = 0x2333;      // s3.12, 2.2
  uint16_t denoise = 0;         // s3.12
  uint16_t sharpness = 0;       // s3.12
  uint8_t flip = 0;
  uint8_t specialEffect = 0;
  uint16_t zoom = 0x0100;       // s7.8
  uint16_t pan = 0x0080;        // s7.8
  uint16_t tilt = 0x0080;       // s7.8
  uint16_t flicker = 0x0000;
  uint8_t jpegQuality = 90;
};

// Header and content of one bootdata image.
struct BootdataParams {
  std::string productName = "PAXI-AR0234";
  uint16_t sensorType = 0x0A56;
  std::array<uint8_t, 16> sensorFuseId{};
  std::array<uint8_t, 16> lensId{};
  std::array<uint8_t, 2> rmFwVersion{1, 0};  // major, minor
  uint16_t vendorFwVersion = 1;
  uint16_t customNumber = 0;
  std::array<uint8_t, 6> buildDate{24, 7, 1, 12, 0, 0};  // yy mm dd hh mm ss
  uint16_t mipiDatarate = 800;
  // Where the content starts: EEPROM address, or offset in the PAXS bootdata section (which
  // keeps the profile record at 0x100, so the content starts at 0x154 or later there).
  uint16_t contentOffset = 0x0200;
  uint32_t contentLen = 0x2000;
  uint8_t contentSeed = 1;          // the content bytes are a pattern drawn from this seed
  OspRecordParams osp;
};

// Version-3 header checksums: byte sums modulo 65535.
uint16_t HeaderFixChecksum(std::span<const uint8_t> header);    // bytes 0..100
uint16_t HeaderTotalChecksum(std::span<const uint8_t> header);  // bytes 0..121
uint16_t OspRecordChecksum(std::span<const uint8_t> record);    // bytes 0..77, no modulo

std::vector<uint8_t> BuildHeaderV3(const BootdataParams& params, uint16_t contentChecksum);
std::vector<uint8_t> BuildOspRecord(const OspRecordParams& params);

// 128 KiB PAXI EEPROM: version-3 header, content, profile record right behind the content.
std::vector<uint8_t> BuildPaxiEepromImage(const BootdataParams& params);
// 128 KiB PAXI EEPROM of the older layout: version-2 header and content, no profile record.
std::vector<uint8_t> BuildPaxiEepromImageV2(const BootdataParams& params);
// 128 KiB of erased EEPROM.
std::vector<uint8_t> BuildErasedEepromImage();

// The PAXS application and bootdata as separate sections, as the firmware file carries them.
struct PaxsSections {
  std::vector<uint8_t> control;
  std::vector<uint8_t> bootdata;
};
PaxsSections BuildPaxsSections(const BootdataParams& params,
                               const std::array<uint8_t, 4>& firmwareVersion,
                               uint32_t controlLen = 0x1000);
// Whole flash content with both sections at their PaxsFlashLayout addresses, the rest erased.
std::vector<uint8_t> BuildPaxsFlashImage(const PaxsSections& sections);
// Firmware file: 20-byte BinInfo, control section, bootdata section.
std::vector<uint8_t> BuildPaxsFirmwareFile(const PaxsSections& sections,
                                           const std::array<uint8_t, 4>& binVersion);

}  // namespace camemu
