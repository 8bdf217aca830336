// Bootdata headers read from image files, the field map against the record, the checksums.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "bootdata/bootdata_image.h"
#include "log_capture.h"
#include "orvixsdk/orvixsdk.h"
#include "protocol/bootdata_header.h"
#include "temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A version-`version` header of `size` bytes naming `product`.
Bytes Header(uint8_t version, size_t size, const char* product) {
  Bytes header(size, 0);
  header[0] = version;
  const size_t nameAt = version == 2 ? 3 : 21;
  std::memcpy(header.data() + nameAt, product, std::strlen(product));
  return header;
}

// BinInfo, a control section of `controlLen` bytes and the bootdata section; `declaredBootdata`
// is what BinInfo claims the bootdata section holds.
Bytes PaxsImage(uint32_t controlLen, const Bytes& bootdata, uint32_t declaredBootdata) {
  Bytes image(20, 0);
  image[0] = 25, image[1] = 1, image[2] = 2, image[3] = 3;
  PutLe32(image, 8, controlLen);
  PutLe32(image, 16, declaredBootdata);
  image.resize(20 + controlLen, 0x11);  // the control section never starts with version 3
  image.insert(image.end(), bootdata.begin(), bootdata.end());
  return image;
}

class BootdataHeaderFile : public ::testing::Test {
 protected:
  void SetUp() override { OxSetLogLevel(OX_LOG_DEBUG); }
  void TearDown() override { OxSetLogLevel(OX_LOG_INFO); }

  TempFiles files_;
  LogCapture log_;
};

TEST_F(BootdataHeaderFile, VersionThreeFromBothImageKinds) {
  struct Case {
    const char* what;
    Bytes file;
    int result;
    const char* product;  // expected when the header was found
    const char* message;
  };
  const Bytes v3 = Header(3, 125, "PAXI-AR0822");
  const Bytes paxsBootdata = [] {
    Bytes section = Header(3, 125, "PAXS-AR0234");
    section.resize(0x200, 0x22);
    return section;
  }();
  Bytes controlPastEnd = PaxsImage(0x100, paxsBootdata, 0x200);
  PutLe32(controlPastEnd, 8, 0xFFFFFFF0);
  const Case cases[] = {
      {"ISP bootdata image", v3, 0, "PAXI-AR0822", "Valid OxHeaderV3 found"},
      {"PAXS image, header at 276", PaxsImage(0x100, paxsBootdata, 0x200), 0, "PAXS-AR0234",
       "Bin file version: 25.1.2.3"},
      {"PAXS image with a version-2 bootdata", PaxsImage(0x100, Header(2, 0x200, "OLD"), 0x200), -1, nullptr,
       "Invalid header version: 2"},
      {"PAXS control section past the end", controlPastEnd, -1, nullptr, "Failed to seek to header position"},
      {"PAXS bootdata section past the end", PaxsImage(0x100, paxsBootdata, 0x10000), -1, nullptr,
       "Failed to read header"},
      {"PAXS bootdata section shorter than a header", PaxsImage(0x100, paxsBootdata, 100), -1, nullptr,
       "Failed to read header"},
      {"shorter than a header", Header(1, 124, ""), -1, nullptr, "Failed to read header from file"},
      {"empty", Bytes{}, -1, nullptr, "Failed to read header from file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    auto header = std::make_unique<OxHeaderV3>();
    EXPECT_EQ(OxGetBootdataHeaderV3FromFile(files_.Write("image.bin", c.file), header), c.result);
    EXPECT_TRUE(log.Contains(c.message));
    if (c.product) {
      ASSERT_TRUE(header);
      EXPECT_STREQ(header->productName, c.product);
    }
  }
}

TEST_F(BootdataHeaderFile, AShortFileIsNotTriedAsPaxsImage) {
  auto header = std::make_unique<OxHeaderV3>();
  EXPECT_EQ(OxGetBootdataHeaderV3FromFile(files_.Write("short.bin", Bytes(124, 0x11)), header), -1);
  EXPECT_TRUE(log_.Contains("Failed to read header from file"));
  EXPECT_FALSE(log_.Contains("trying PAXS format"));
}

TEST_F(BootdataHeaderFile, PaxsFirmwareFileOfTheEmulator) {
  camemu::BootdataParams params;
  params.productName = "PAXS-AR0821";
  params.contentOffset = 0x154;
  const auto sections = camemu::BuildPaxsSections(params, {24, 7, 1, 1});
  const auto image = camemu::BuildPaxsFirmwareFile(sections, {24, 7, 1, 1});
  std::unique_ptr<OxHeaderV3> header;
  ASSERT_EQ(OxGetBootdataHeaderV3FromFile(files_.Write("paxs.bin", image), header), 0);
  EXPECT_STREQ(header->productName, "PAXS-AR0821");
  EXPECT_EQ(uint16_t{header->contentOffset}, 0x154);
  EXPECT_EQ(header->recordYear, 24);
}

TEST_F(BootdataHeaderFile, VersionTwo) {
  std::unique_ptr<OxHeaderV2> header;
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(files_.Write("v2.bin", Header(2, 144, "PAXI-AR0144")), header), 0);
  EXPECT_STREQ(header->productName, "PAXI-AR0144");
  EXPECT_TRUE(log_.Contains("Valid OxHeaderV2 found"));

  // A version-3 file keeps its bytes in the record but is refused.
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(files_.Write("v3.bin", Header(3, 144, "")), header), -1);
  EXPECT_TRUE(log_.Contains("Invalid header version: 3"));
  EXPECT_EQ(header->headerVersion, 3);

  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(files_.Write("short.bin", Header(2, 143, "")), header), -1);
  EXPECT_TRUE(log_.Contains("Failed to read header from file"));

  const std::string missing = files_.Path("missing.bin");
  EXPECT_EQ(OxGetBootdataHeaderV2FromFile(missing, header), -1);
  EXPECT_TRUE(log_.Contains("Open Bootdata File Fail! binfile path=" + missing));
}

TEST(BootdataHeaderFieldMap, FieldsStartWhereTheRecordKeepsThem) {
  struct Expected {
    const char* key;
    size_t offset;
    size_t size;
  };
  const Expected expected[] = {
      {"HeaderVersion", offsetof(OxHeaderV3, headerVersion), 1},
      {"ContentOffset", offsetof(OxHeaderV3, contentOffset), 2},
      {"SensorType", offsetof(OxHeaderV3, sensorType), 2},
      {"SensorFuseID", offsetof(OxHeaderV3, sensorFuseId), 16},
      {"ProductName", offsetof(OxHeaderV3, productName), 64},
      {"LensID", offsetof(OxHeaderV3, lensId), 16},
      {"FixChecksum", offsetof(OxHeaderV3, fixChecksum), 2},
      {"RMFWVersion", offsetof(OxHeaderV3, rmFwVersion), 2},
      {"VendorFWVersion", offsetof(OxHeaderV3, vendorFwVersion), 2},
      {"CustomNumber", offsetof(OxHeaderV3, customNumber), 2},
      {"BuildDate", offsetof(OxHeaderV3, recordYear), 4},  // the date's six bytes are read apart
      {"MIPIDataRate", offsetof(OxHeaderV3, mipiDatarate), 2},
      {"ContentLength", offsetof(OxHeaderV3, contentLen), 4},
      {"ContentChecksum", offsetof(OxHeaderV3, contentChecksum), 2},
      {"TotalChecksum", offsetof(OxHeaderV3, totalChecksum), 2},
      {"ProfileCheck", sizeof(OxHeaderV3), 1},
  };
  const auto map = orvix::bootdata::HeaderFieldMap();
  ASSERT_EQ(map.size(), std::size(expected));
  for (size_t i = 0; i < map.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_STREQ(map[i].key, expected[i].key);
    EXPECT_EQ(orvix::bootdata::FirstByte(map[i]), expected[i].offset);
    EXPECT_EQ(map[i].bits, expected[i].size * 8);
  }
}

TEST(BootdataHeaderChecksum, ByteSumModulo65535) {
  EXPECT_EQ(orvix::bootdata::Checksum(Bytes(257, 0xFF)), 0);  // 65535
  Bytes sum65536(257, 0xFF);
  sum65536.push_back(1);
  EXPECT_EQ(orvix::bootdata::Checksum(sum65536), 1);
  EXPECT_EQ(orvix::bootdata::Checksum(Bytes(300, 0xFF)), (300 * 255) % 65535);
}

TEST(BootdataHeaderChecksum, TotalCoversTheNewFixedChecksumButNotByte122) {
  camemu::BootdataParams params;
  params.productName = "PAXI-AR0822 checksum check";
  const Bytes built = camemu::BuildHeaderV3(params, 0xBEEF);
  OxHeaderV3 header{};
  std::memcpy(&header, built.data(), sizeof header);
  header.fixChecksum = 0;
  header.totalChecksum = 0;

  orvix::bootdata::StampChecksums(header);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  EXPECT_EQ(uint16_t{header.fixChecksum}, camemu::HeaderFixChecksum(built));
  EXPECT_EQ(std::memcmp(bytes, built.data(), sizeof header), 0);  // the emulator's image agrees

  const uint16_t total = header.totalChecksum;
  header.contentChecksum = static_cast<uint16_t>(header.contentChecksum ^ 0xFF00);  // byte 122
  EXPECT_EQ(orvix::bootdata::TotalChecksum(header), total);
  header.contentChecksum = static_cast<uint16_t>(header.contentChecksum ^ 0x00FF);  // byte 121
  EXPECT_NE(orvix::bootdata::TotalChecksum(header), total);
}

}  // namespace
