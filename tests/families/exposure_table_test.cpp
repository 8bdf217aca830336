// Exposure limits from OxExposure.yaml: the lookup itself on files of our own, then the defaults
// the emulated cameras report with the shipped file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "family_fixture.h"
#include "profile/exposure_table.h"

namespace {

using orvix::ExposureLookup;

class ExposureFile : public testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::ofstream(path_) << text;
    return path_.string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Looks `name` up with the camera showing `format`; counts the format reads.
  orvix::ExposureLookupResult Lookup(const std::string& text, const std::string& name,
                                     orvix::SensorFormat format = {1280, 720, "UYVY"}) {
    return orvix::LookupExposureLimits(Write(text), name, [&](orvix::SensorFormat& current) {
      ++formatReads_;
      current = format;
      return true;
    });
  }

  std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                ("ox_exposure_" + std::to_string(::getpid()) + ".yaml");
  int formatReads_ = 0;
};

std::string Product(const std::string& key, int min) {
  return key + ":\n  sensors:\n    AR0144:\n      formats:\n        UYVY:\n          ranges:\n"
               "            - {width: 1280, height: 720, min: " + std::to_string(min) + ", max: 40000}\n";
}

TEST_F(ExposureFile, FirstRootKeyContainedInTheNameWins) {
  auto found = Lookup(Product("CAM-0144", 1) + Product("CAM", 2), "CAM-0144 AR0144 Camera");
  ASSERT_EQ(found.status, ExposureLookup::kFound);
  EXPECT_EQ(found.limits.min, 1);
  found = Lookup(Product("CAM", 2) + Product("CAM-0144", 1), "CAM-0144 AR0144 Camera");
  ASSERT_EQ(found.status, ExposureLookup::kFound);
  EXPECT_EQ(found.limits.min, 2);
  EXPECT_EQ(found.limits.max, 40000);
}

TEST_F(ExposureFile, SelectsTheEntryOfTheCurrentResolution) {
  const std::string text =
      "CAM:\n  sensors:\n    '':\n      formats:\n        UYVY:\n          ranges:\n"
      "            - {width: 1920, height: 1080, min: 100, max: 200}\n"
      "            - {height: 720}\n"
      "            - {width: 1280, height: 720, min: 300, max: 400}\n"
      "        Unknown:\n          ranges:\n            - {width: 640, height: 480, min: 5, max: 6}\n";
  auto found = Lookup(text, "CAM X");
  ASSERT_EQ(found.status, ExposureLookup::kFound);
  EXPECT_EQ(found.limits.min, 300);
  EXPECT_EQ(found.limits.max, 400);
  found = Lookup(text, "CAM X", {640, 480, "Unknown"});
  ASSERT_EQ(found.status, ExposureLookup::kFound);
  EXPECT_EQ(found.limits.max, 6);
  EXPECT_EQ(Lookup(text, "CAM X", {800, 600, "UYVY"}).status, ExposureLookup::kNoEntry);
  EXPECT_EQ(Lookup(text, "CAM X", {1280, 720, "MJPG"}).status, ExposureLookup::kNoEntry);
}

TEST_F(ExposureFile, FindsNothingInFilesOfTheWrongShape) {
  const std::string cases[] = {
      "CAM: {sensors: {AR0144: {formats: {UYVY: {ranges: {width: 1280, height: 720, min: 1, max: 2}}}}}}\n",
      "- just\n- a list\n",
      "CAM: [1, 2]\n",
      "CAM:\n  sensors: 5\n",
      "CAM:\n  sensors:\n    AR0144: {formats: {UYVY: {ranges: [{width: 1280, height: 720, min: a, max: 2}]}}}\n",
      "CAM: {sensors: {AR0144: {formats: {UYVY: {ranges: [{width: 1280, height: 720, min: 1.5, max: 2}]}}}}}\n",
      "CAM: {sensors: {AR0144: {formats: {UYVY: {ranges: [{width: 1280, height: 720, min: 1, max: 2}\n",  // unclosed
      // an empty range: minimum above maximum
      "CAM: {sensors: {AR0144: {formats: {UYVY: {ranges: [{width: 1280, height: 720, min: 40000, max: 100}]}}}}}\n",
      "",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Lookup(text, "CAM AR0144").status, ExposureLookup::kNoEntry);
  }
}

TEST_F(ExposureFile, AsksForTheFormatOnlyOnceProductAndSensorMatch) {
  EXPECT_EQ(Lookup(Product("CAM", 1), "Other AR0144").status, ExposureLookup::kNoEntry);
  EXPECT_EQ(Lookup(Product("CAM", 1), "CAM AR0999").status, ExposureLookup::kNoEntry);
  EXPECT_EQ(formatReads_, 0);
  const auto found = orvix::LookupExposureLimits(Write(Product("CAM", 1)), "CAM AR0144",
                                                 [](orvix::SensorFormat&) { return false; });
  EXPECT_EQ(found.status, ExposureLookup::kFormatUnreadable);
}

TEST_F(ExposureFile, MissingFileFindsNothing) {
  EXPECT_EQ(orvix::LookupExposureLimits("/nonexistent/OxExposure.yaml", "CAM",
                                        [](orvix::SensorFormat&) { return true; })
                .status,
            ExposureLookup::kNoEntry);
}

class ExposureDefaults : public FamilyTest {
 protected:
  // The defaults of the two exposure-limit properties.
  std::pair<int, int> Limits(const std::shared_ptr<OxCamera>& camera) {
    int min = 0, max = 0, step = 0, low = 0, high = 0;
    EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MIN_TIME, min, max, step, low), 0);
    EXPECT_EQ(OxGetISPImageProcessingRange(camera, OX_ISP_EXPOSURE_MAX_TIME, min, max, step, high), 0);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 1000000);
    return {low, high};
  }
};

TEST_F(ExposureDefaults, FollowTheCurrentFormatAndResolution) {
  auto paxi = Camera(kPaxi);
  EXPECT_EQ(Limits(paxi), std::make_pair(16666, 33333));  // 1920x1080 UYVY after power-up
  Device(kPaxi).SetIspRegister(0x2000, 1280);
  Device(kPaxi).SetIspRegister(0x2002, 720);
  Device(kPaxi).SetIspRegister(0x2012, 0x0001);
  EXPECT_EQ(Limits(paxi), std::make_pair(8333, 33333));
  Device(kPaxi).SetIspRegister(0x2000, 800);  // not listed: the table defaults
  EXPECT_EQ(Limits(paxi), std::make_pair(16666, 66666));

  auto paxs = Camera(kPaxs);
  EXPECT_EQ(Limits(paxs), std::make_pair(10000, 33333));
}

TEST_F(ExposureDefaults, ReportTheSensorFormat) {
  auto paxi = Camera(kPaxi);
  int width = 0, height = 0;
  std::string format;
  ASSERT_EQ(OxGetSensorFormat(paxi, width, height, format), 0);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_EQ(format, "UYVY");
  Device(kPaxi).SetIspRegister(0x2012, 0x0040);
  ASSERT_EQ(OxGetSensorFormat(paxi, width, height, format), 0);
  EXPECT_EQ(format, "Unknown");

  format = "kept";
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 6}, 5});  // the format register's read
  EXPECT_EQ(OxGetSensorFormat(paxi, width, height, format), -1);
  EXPECT_EQ(format, "kept");
}

TEST_F(ExposureDefaults, UnreadableFormatKeepsTheStaticDefaults) {
  auto paxi = Camera(kPaxi);
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 6}, 1});
  int min = 0, max = 0, step = 0, def = 0;
  EXPECT_EQ(OxGetISPImageProcessingRange(paxi, OX_ISP_EXPOSURE_MAX_TIME, min, max, step, def), 0);
  EXPECT_EQ(def, 66666);
  EXPECT_TRUE(log_.Contains("[OxOrvixCamera::GetISPExposureRange]"));
  EXPECT_TRUE(log_.Contains("GetCurrentSensorFormat failed"));
}

}  // namespace
