/*
 * Camera discovery through the public API on the emulated cameras (PAXI, PAXS and a plain UVC
 * camera, in that index order), and the rules under it tested without cameras. The fixture tests
 * check the listed names and product types, lookups by index, serial number and path, and that
 * every answer matches a fresh backend enumeration after unplugs, power cycles, a UVC reset and a
 * whole new set of cameras. The rule tests call the naming, product classification and record
 * building functions directly with hand-made inputs, and one test builds a manager with no
 * configuration file in reach.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "camera/ox_camera_manager.h"
#include "common/config_file.h"
#include "emulated_cameras.h"
#include "log_capture.h"
#include "platform/device_record.h"
#include "platform/platform_camera_list.h"
#include "virtual_clock.h"

namespace {

using Discovery = EmulatedCameras;

TEST_F(Discovery, ListsTheEmulatedCamerasWithFamiliesAndSuffixes) {
  // The vector starts with a stale entry, so the exact comparison below shows that discovery
  // replaces its contents rather than appending.
  std::vector<std::string> names{"stale"};
  ASSERT_EQ(OxDiscoverCameraDevices(names), 3);
  // The two configured cameras carry a hyphen and five characters from their serial numbers; the
  // plain camera keeps its bare name.
  EXPECT_EQ(names, (std::vector<std::string>{"PAXI AR0822 Camera-A1B2C", "PAXS AR0234 Camera-D4E5F",
                                             "Generic USB Camera"}));
  const OX_CAMERA_PRODUCT_TYPE expected[] = {OX_PRODUCT_OCI, OX_PRODUCT_OCS, OX_PRODUCT_GENERIC_UVC};
  for (int i = 0; i < 3; ++i) {
    auto camera = Camera(i, false);
    ASSERT_TRUE(camera);
    OX_CAMERA_PRODUCT_TYPE type{};
    ASSERT_EQ(OxGetDeviceProductType(camera, type), 0);
    EXPECT_EQ(type, expected[i]);
    // 0 for the two configured families, -1 for the plain UVC camera.
    EXPECT_EQ(OxIsOrvixCamera(camera), i < 2 ? 0 : -1);
  }
  OX_USB_DEVICE_SPEED speed{};
  ASSERT_EQ(OxGetUSBDeviceSpeed(Camera(kPaxi, false), speed), 0);
  EXPECT_EQ(speed, OX_USB_SUPER_SPEED);
  std::string id;
  ASSERT_EQ(OxGetHardwareID(Camera(kPaxs, false), id), 0);
  EXPECT_EQ(id, "vid_2b7a&pid_0234");
}

TEST_F(Discovery, IndexOutOfRangeGivesNoCamera) {
  // Both one below the first index and one past the last (size 3) are refused, and the log names
  // the index and the list's size.
  for (int index : {-1, 3}) {
    LogCapture log;
    EXPECT_FALSE(OxInitialCameraDevice(index));
    EXPECT_TRUE(log.Contains("Device index out of range: " + std::to_string(index) + ", size: 3"));
  }
}

TEST_F(Discovery, CreationSeesTheDevicesPresentNow) {
  // No discovery call comes between the unplug and the creation: creating a camera enumerates what
  // is there now.
  Device(kPaxi).SetUnplugged(true);
  auto camera = Camera(0, false);  // index 0 is now the PAXS camera
  OX_CAMERA_PRODUCT_TYPE type{};
  ASSERT_EQ(OxGetDeviceProductType(camera, type), 0);
  EXPECT_EQ(type, OX_PRODUCT_OCS);
  // With two cameras left, index 2 is past the end.
  EXPECT_FALSE(OxInitialCameraDevice(2));
}

// The manager keeps its records while nothing comes or goes; each answer must still be that of a
// fresh enumeration, after every kind of coming and going.
TEST_F(Discovery, EveryCallAnswersAsAFreshEnumeration) {
  const auto fresh = [] {
    std::vector<CameraDeviceInfo> records;
    // A camera list made straight from the backend, not the manager's kept records, serves as the
    // reference each step is checked against.
    CurrentBackend().CreateCameraList()->Enumerate(records);
    return records;
  };
  const auto expectFresh = [&](const char* step) {
    SCOPED_TRACE(step);
    const auto records = fresh();
    std::vector<std::string> names;
    ASSERT_EQ(OxDiscoverCameraDevices(names), static_cast<int>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
      auto camera = OxInitialCameraDevice(static_cast<int>(i));
      ASSERT_TRUE(camera);
      std::string name, path, id;
      OxGetDeviceName(camera, name);
      OxGetDevicePath(camera, path);
      OxGetHardwareID(camera, id);
      EXPECT_EQ(name, records[i].displayName);
      EXPECT_EQ(path, records[i].path);
      EXPECT_EQ(id, records[i].hardwareId);
      // A discovery name may have a serial suffix after the display name, so only the start is
      // compared.
      EXPECT_TRUE(names[i].starts_with(records[i].displayName)) << names[i];
      // Its device is one on the bus now, not one of an earlier enumeration.
      EXPECT_EQ(OxOpen(camera), 0);
      OxClose(camera);
    }
    // One past the end gives no camera in every step.
    EXPECT_FALSE(OxInitialCameraDevice(static_cast<int>(records.size())));
  };
  expectFresh("all there");
  Device(kPaxi).SetUnplugged(true);
  expectFresh("PAXI unplugged");
  Device(kPaxi).SetUnplugged(false);
  expectFresh("PAXI plugged in again");
  Device(kPaxs).PowerCycle();
  expectFresh("PAXS power-cycled");
  // The restart's re-enumeration takes longer than everything the checks do meanwhile.
  const VirtualClock clock;
  camemu::DeviceTiming timing;
  timing.reenumerate = std::chrono::seconds(30);
  Device(kPaxi).SetTiming(timing);
  ASSERT_EQ(OxResetUVC(Camera(kPaxi)), 0);
  expectFresh("PAXI restarting");
  camemu::device_clock::Advance(std::chrono::seconds(30));
  expectFresh("PAXI back after its re-enumeration");
  // Swaps the whole emulated bus for a set of two cameras.
  camemu::World::SetCurrent(camemu::World::Load("uvc,paxi"));
  expectFresh("another set of cameras");
}

TEST_F(Discovery, FindsACameraBySerialNumberOrPathWhereverItsIndexMoves) {
  std::vector<std::string> serials;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    std::string serial, path;
    ASSERT_EQ(OxGetDeviceSerialNumber(Camera(i, false), serial), 0);
    ASSERT_EQ(OxGetDevicePath(Camera(i, false), path), 0);
    // The path always finds the camera; a serial number is only looked up when the camera has one.
    EXPECT_EQ(OxFindCameraDevice(path), i);
    if (!serial.empty()) {
      EXPECT_EQ(OxFindCameraDevice(serial), i);
    }
    serials.push_back(serial);
    paths.push_back(path);
  }
  EXPECT_EQ(serials[kPaxi].substr(serials[kPaxi].size() - 5), "A1B2C");  // the discovery name's suffix
  Device(kPaxi).SetUnplugged(true);
  // With PAXI unplugged, PAXS moves to index 0 and is still found by its serial.
  EXPECT_EQ(OxFindCameraDevice(serials[kPaxs]), 0);
  // The gone camera's serial, its five-character suffix alone (a match needs the whole serial) and
  // the empty string each give -1 with a log line naming what was sought.
  for (const std::string& absent : {serials[kPaxi], std::string("A1B2C"), std::string()}) {
    LogCapture log;
    EXPECT_EQ(OxFindCameraDevice(absent), -1);
    EXPECT_TRUE(log.Contains("No camera with the serial number or path: " + absent));
  }
  std::string serial = "stale";
  EXPECT_EQ(OxGetDeviceSerialNumber(nullptr, serial), -1);
}

TEST_F(Discovery, WithoutTheConfigurationEveryCameraIsPlainAndTheLogSaysWhy) {
  const std::string folder = testing::TempDir() + "no-config";  // holds no OxConfig.conf
  ::setenv("ORVIXSDK_CONFIG_PATH", folder.c_str(), 1);
  // Skipped when some other folder in the search path still holds the file, since the test would
  // then see a configuration.
  if (!orvix::FindConfigFile("OxConfig").empty()) GTEST_SKIP() << "an installed OxConfig.conf is in the search path";
  LogCapture log;
  OxPlatformCameraManager manager;
  ::setenv("ORVIXSDK_CONFIG_PATH", ORVIXSDK_SOURCE_DIR "/config", 1);
  EXPECT_TRUE(log.Contains("Without OxConfig.conf every camera is listed as a plain UVC camera: set "
                           "ORVIXSDK_CONFIG_PATH to the folder that holds it"));
  manager.DiscoverCameraDevices();
  auto camera = manager.InitialCameraDevice(kPaxi);
  ASSERT_TRUE(camera);
  OX_CAMERA_PRODUCT_TYPE type{};
  ASSERT_EQ(OxGetDeviceProductType(camera, type), 0);
  EXPECT_EQ(type, OX_PRODUCT_GENERIC_UVC);
}

TEST(DiscoveryRules, NamingAndProductRule) {
  struct Case {
    OX_CAMERA_PRODUCT_TYPE type;
    const char* serial;
    const char* expected;
  };
  // Only the OCI and OCS types get a suffix, the serial's last five characters ("A1B2C3D4E5" gives
  // "3D4E5"); a serial with separators, one of four characters, and any generic UVC camera leave
  // the name bare.
  for (const auto& c : {Case{OX_PRODUCT_OCI, "A1B2C3D4E5", "Cam-3D4E5"}, Case{OX_PRODUCT_OCS, "AB:CD:EF", "Cam"},
                        Case{OX_PRODUCT_OCI, "ABCD", "Cam"}, Case{OX_PRODUCT_OCI, "6&1A2B3C&0&1", "Cam"},
                        Case{OX_PRODUCT_GENERIC_UVC, "A1B2C3D4E5", "Cam"}}) {
    CameraDeviceInfo info;
    info.displayName = "Cam";
    info.productType = c.type;
    info.serialNumber = c.serial;
    EXPECT_EQ(DiscoveryName(info), c.expected) << c.serial;
  }

  orvix::ConfigMap config;
  // A product matches when it is contained in the name: "My PAXI Cam" holds "PAXI".
  config["OCI"]["products"] = {"PAXI"};
  config["Other"]["products"] = {"Cam"};
  EXPECT_EQ(ProductTypeOf("My PAXI Cam", config), OX_PRODUCT_OCI);
  EXPECT_EQ(ProductTypeOf("My Cam", config), OX_PRODUCT_GENERIC_UVC);  // other sections have no effect
  EXPECT_EQ(ProductTypeOf("my paxi", config), OX_PRODUCT_GENERIC_UVC);  // case-sensitive
  config["OCS"]["products"] = {""};
  EXPECT_EQ(ProductTypeOf("My Cam", config), OX_PRODUCT_OCS);  // an empty product matches every name
}

TEST(DiscoveryRules, RecordFromIdentity) {
  // Identity fields in order: name, path, vendor ID, product ID, serial number.
  const auto record = MakeDeviceRecord(2, {"Cam", "/dev/video4", 0x2B7A, 0x0A1, "S1"});
  EXPECT_EQ(record.index, 2);
  EXPECT_EQ(record.interfaceType, USB);
  EXPECT_EQ(record.productType, OX_PRODUCT_GENERIC_UVC);  // classified later, by the configured products
  EXPECT_EQ(record.name, "Cam");
  EXPECT_EQ(record.displayName, "Cam");
  EXPECT_EQ(record.path, "/dev/video4");
  // Both IDs are written as four lowercase hex digits: 0x0A1 becomes "00a1".
  EXPECT_EQ(record.hardwareId, "vid_2b7a&pid_00a1");
  EXPECT_EQ(record.serialNumber, "S1");
  // The identity carries no speed, so the record holds the unknown value.
  EXPECT_EQ(record.usbSpeed, kUnknownUsbSpeed);

  // Half an identity is no identity: no IDs, no hardware ID.
  for (const auto& [vendor, product] : {std::pair<uint16_t, uint16_t>{0x2B7A, 0}, {0, 0x00A1}}) {
    const auto partial = MakeDeviceRecord(0, {"Cam", "/dev/video0", vendor, product, ""});
    EXPECT_EQ(partial.vendorId, 0);
    EXPECT_EQ(partial.productId, 0);
    EXPECT_EQ(partial.hardwareId, "");
  }
}

}  // namespace
