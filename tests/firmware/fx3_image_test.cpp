// FX3 boot images as the SDK checks them before a download, and the names of codes and targets.
#include <unistd.h>

#include "camemu/fx3_firmware.h"
#include "firmware/fx3_boot_image.h"
#include "firmware/fx3_result.h"
#include "fx3_test_files.h"

namespace orvix::fx3 {
namespace {

// Skips when the flash programmer image is not on disk; otherwise it parses that real file and
// compares its control byte, entry point and section table against fixed values.
TEST(Fx3Image, RealFlashProgrammer) {
  SKIP_WITHOUT_FLASH_PROGRAMMER();
  Fx3BootImage image;
  ASSERT_EQ(ParseFx3BootImage(ReadBytes(kFlashProgrammerImage), image), kSuccess);
  EXPECT_EQ(image.control, 0x1C);
  EXPECT_EQ(image.entry, 0x4000BDFCu);
  // Each entry is address, file offset and size. Each offset is the previous offset plus that
  // section's size plus 8 bytes, e.g. 12 + 9512 + 8 = 9532 and 9532 + 65536 + 8 = 75076. The first
  // offset of 12 leaves room for 8 bytes ahead of the first section's data.
  const Fx3ImageSection expected[] = {
      {0x00000100, 12, 9512}, {0x40003000, 9532, 65536}, {0x40013000, 75076, 42356}, {0x40030000, 117440, 7716}};
  ASSERT_EQ(image.sections.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(image.sections[i].address, expected[i].address) << i;
    EXPECT_EQ(image.sections[i].offset, expected[i].offset) << i;
    EXPECT_EQ(image.sections[i].size, expected[i].size) << i;
  }
  EXPECT_EQ(Fx3EepromSize(image.control), 64u * 1024);
}

TEST(Fx3Image, DamagedImagesGiveTheirCode) {
  const Bytes good = camemu::BuildCameraFirmwareImage({1, 2, 3, 4});
  Fx3BootImage image;
  ASSERT_EQ(ParseFx3BootImage(good, image), kSuccess);
  // Both helpers start from the valid image: `with` copies it and overwrites one byte, and `cut`
  // keeps only a prefix. Each case below therefore differs from a parsable image in a single way.
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)); };
  Bytes longer = good;
  longer.push_back(0);
  Bytes absurd = good;
  // Overwrites bytes 4 to 7, which sit in front of the first section's data, so the section claims
  // far more bytes than the file holds. The parse must report this as a length error.
  absurd[4] = absurd[5] = absurd[6] = absurd[7] = 0xFF;
  const struct {
    const char* name;
    Bytes bytes;
    int code;
  } cases[] = {
      {"empty", {}, kInvalidFwSignature},
      {"no signature", with(0, 'c'), kInvalidFwSignature},
      {"signature only", cut(2), kIncorrectImageLength},
      {"data image", with(2, 0x1D), kInvalidFile},
      {"image type", with(3, 0xB1), kInvalidFile},
      {"no section", cut(4), kIncorrectImageLength},
      {"truncated in a section", cut(100), kIncorrectImageLength},
      {"absurd section length", absurd, kIncorrectImageLength},
      {"no checksum", cut(good.size() - 4), kIncorrectImageLength},
      {"bytes after the checksum", longer, kIncorrectImageLength},
      {"bit flipped in the data", with(40, good[40] ^ 0x04), kCorruptFirmwareImageFile},
      {"checksum", with(good.size() - 1, good.back() ^ 0x80), kCorruptFirmwareImageFile},
  };
  // One image object is reused for every case, and only the return code is compared, not what a
  // failed parse leaves in the object.
  for (const auto& c : cases) EXPECT_EQ(ParseFx3BootImage(c.bytes, image), c.code) << c.name;
}

TEST(Fx3Image, EepromSizeFromTheControlByte) {
  // Pairs of control byte and expected EEPROM size in bytes. 0x1C gives 65536, the same value the
  // flash programmer test expects for its control byte.
  const std::pair<uint8_t, size_t> cases[] = {{0x00, 0},     {0x02, 0},      {0x04, 4096},   {0x06, 8192},
                                              {0x08, 16384}, {0x0A, 32768}, {0x1C, 65536}, {0x3E, 131072}};
  for (const auto& [control, size] : cases) EXPECT_EQ(Fx3EepromSize(control), size) << int(control);
}

TEST(Fx3Names, CodesAndTargets) {
  const char* const names[] = {"SUCCESS",      "FAILED",         "INVALID_MEDIA_TYPE",     "INVALID_FWSIGNATURE",
                               "DEVICE_CREATE_FAILED", "INCORRECT_IMAGE_LENGTH", "INVALID_FILE",
                               "SPI_FLASH_ERASE_FAILED", "CORRUPT_FIRMWARE_IMAGE_FILE", "I2C_EEPROM_UNKNOWN_SIZE"};
  // Codes 0 to 9 map by index to the names array. Both one past the end and negative codes fall
  // back to UNKNOWN.
  for (int code = 0; code < 10; ++code) EXPECT_EQ(ResultName(code), names[code]);
  EXPECT_EQ(ResultName(10), "UNKNOWN");
  EXPECT_EQ(ResultName(-1), "UNKNOWN");
  // Only targets 1 to 3 have names; 0 and 4 both give NoTarget.
  EXPECT_EQ(TargetName(1), "RAM");
  EXPECT_EQ(TargetName(2), "I2C");
  EXPECT_EQ(TargetName(3), "SPI");
  EXPECT_EQ(TargetName(0), "NoTarget");
  EXPECT_EQ(TargetName(4), "NoTarget");
}

}  // namespace
}  // namespace orvix::fx3
