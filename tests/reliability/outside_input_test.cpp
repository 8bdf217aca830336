// Input from outside the process: files of every kind the library reads, where a FIFO, a device or
// a huge file must fail at once rather than hang or fill memory; profile documents nested without
// end; control values wider than the device's fields.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "common/config_file.h"
#include "common/ini_file.h"
#include "common/regular_file.h"
#include "common/text.h"
#include "emulated_cameras.h"
#include "profile/exposure_table.h"
#include "profile/sensor_config_decode.h"
#include "protocol/bootdata_header.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OutsideFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ox_outside_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // Sparse: larger than every limit, without taking the disk.
    std::ofstream(Path("huge")).close();
    fs::resize_file(Path("huge"), 200u << 20);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Each reader of an outside file, as "failed?" of one path.
struct Reader {
  const char* what;
  std::function<bool(const std::string&)> fails;
};

const Reader kReaders[] = {
    {"OxConfig.conf", [](const std::string& p) { orvix::ConfigMap m; return orvix::ReadConfigFile(p, m) != 0; }},
    {"ozcfg.ini", [](const std::string& p) { return orvix::ReadIniValue(p, "OzLog", "LogPath", "none", 255) == "none"; }},
    {"OxExposure.yaml",
     [](const std::string& p) {
       return orvix::LookupExposureLimits(p, "PAXI", [](orvix::SensorFormat&) { return true; }).status !=
              orvix::ExposureLookup::kFound;
     }},
    {"bootdata header v2",
     [](const std::string& p) {
       std::unique_ptr<OxHeaderV2> h;
       return orvix::bootdata::ReadHeaderV2FromFile(p, h) != 0;
     }},
    {"bootdata header v3",
     [](const std::string& p) {
       std::unique_ptr<OxHeaderV3> h;
       return orvix::bootdata::ReadHeaderV3FromFile(p, h) != 0;
     }},
    {"sensor configuration",
     [](const std::string& p) {
       const auto out = fs::temp_directory_path() / ("ox_outside_" + std::to_string(::getpid()) + ".json");
       const bool failed = orvix::sensorconfig::DecodeSensorConfig(p, out.string()) != 0;
       fs::remove(out);
       return failed;
     }},
};

TEST_F(OutsideFiles, EveryReaderRefusesWhatIsNotASmallRegularFile) {
  for (const char* path : {"fifo", "/dev/zero", "/dev/urandom", "huge", "."}) {
    const std::string full = path[0] == '/' ? std::string(path) : Path(path);
    for (const auto& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.what) + " from " + path);
      auto result = std::async(std::launch::async, [&] { return reader.fails(full); });
      ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << "hangs";
      EXPECT_TRUE(result.get());
    }
  }
}

TEST_F(OutsideFiles, RegularFileReadStopsAtTheLimit) {
  std::ofstream(Path("small")) << "0123456789";
  std::string bytes;
  EXPECT_EQ(orvix::ReadRegularFile(Path("small"), 10, bytes), orvix::FileReadResult::kOk);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(orvix::ReadRegularFile(Path("small"), 9, bytes), orvix::FileReadResult::kTooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(orvix::ReadRegularFile(Path("absent"), 10, bytes), orvix::FileReadResult::kMissing);
  EXPECT_EQ(orvix::ReadRegularFile(Path("fifo"), 10, bytes), orvix::FileReadResult::kNotRegular);
  EXPECT_EQ(orvix::ReadRegularFile("/dev/zero", 10, bytes), orvix::FileReadResult::kNotRegular);
}

TEST(JsonNesting, CountsBracketsOutsideStringsOnly) {
  struct Case {
    const char* text;
    size_t limit;
    bool within;
  };
  const Case cases[] = {
      {"{}", 1, true},
      {"{\"a\": [1, {\"b\": 2}]}", 3, true},
      {"{\"a\": [1, {\"b\": 2}]}", 2, false},
      {"[\"[[[[\", \"\\\"[[[[\"]", 1, true},  // brackets and escaped quotes inside strings
      {"]]]][", 1, true},                      // not JSON, still bounded
      {"[[[", 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orvix::JsonNestingWithin(c.text, c.limit), c.within) << c.text;
  }
}

using OutsideValues = EmulatedCameras;

TEST_F(OutsideValues, DeeplyNestedProfileIsRefusedAtOnce) {
  auto camera = Camera(kPaxi);
  for (size_t depth : {size_t{128} * 1024, size_t{1000000}}) {
    std::string text(depth, '[');
    text.append(depth, ']');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OxLoadProfileConfig(camera, text), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << depth;
  }
}

// The value is checked whole: a field of 16 bits must not turn 65541 into 5.
TEST_F(OutsideValues, UvcValuesBeyondTheFieldAreRefusedNotNarrowed) {
  auto camera = Camera(kUvc);
  struct Case {
    OX_UVC_IMAGE_PROPERTIES prop;
    long value;
  };
  const Case cases[] = {
      {OX_UVC_BRIGHTNESS, 65541},     // 0x10005
      {OX_UVC_BRIGHTNESS, -65536},
      {OX_UVC_GAIN, 4294967299L},     // 0x100000003
      {OX_UVC_GAIN, -1},
      {OX_UVC_PAN, 0x7FFFFFFFFFFFFFFFL},
      {OX_UVC_ZOOM, 0x10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    long before = 0;
    int flag = 0;
    const bool readable = OxGetUVCImageProcessing(camera, c.prop, before, flag) == 0;
    EXPECT_EQ(OxSetUVCImageProcessing(camera, c.prop, c.value, 0), -1);
    long after = 0;
    if (readable) {
      ASSERT_EQ(OxGetUVCImageProcessing(camera, c.prop, after, flag), 0);
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
