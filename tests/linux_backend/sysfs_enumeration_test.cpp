// Enumeration from sysfs: which nodes become cameras, and what their records say.
#include <gtest/gtest.h>

#include <functional>

#include "camera/classified_camera_list.h"
#include "fake_v4l2_kernel.h"
#include "log_capture.h"
#include "platform/linux/backend_v4l2.h"
#include "platform/linux/platform_camera_list_v4l2.h"
#include "platform/linux/sysfs_usb_device.h"
#include "sysfs_tree.h"

namespace {

orvix::ConfigMap FamilyConfig() { return {{"OCI", {{"products", {"PAXI"}}}}, {"OCS", {{"products", {"PAXS"}}}}}; }

fakev4l2::Node MetadataNode() {
  fakev4l2::Node node;
  node.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  return node;
}

class EnumerationTest : public ::testing::Test {
 protected:
  // A camera node (and, like the UVC driver makes them, its metadata node) on USB port `port`.
  void AddCamera(int port, int node, const UsbAttributes& attributes, bool metadata = false) {
    const auto device = tree.AddUsbDevice(port, attributes);
    tree.AddNode(device, node);
    kernel->Add(tree.DevicePath(node), fakev4l2::CameraNode());
    if (metadata) {
      tree.AddNode(device, node + 1);
      kernel->Add(tree.DevicePath(node + 1), MetadataNode());
    }
  }

  // The backend's records, classified by family as the library does above the backend.
  std::vector<CameraDeviceInfo> Enumerate() {
    std::vector<CameraDeviceInfo> records;
    EXPECT_EQ(list.Enumerate(records), 0);
    ClassifyProducts(records, FamilyConfig());
    return records;
  }

  SysfsTree tree;
  std::shared_ptr<fakev4l2::Kernel> kernel = std::make_shared<fakev4l2::Kernel>();
  PlatformCameraListV4L2 list{tree.Sys(), tree.Dev(), kernel};
};

TEST_F(EnumerationTest, CaptureNodesInNumberOrderWithTheirUsbIdentity) {
  AddCamera(1, 0, {}, true);  // video0 + metadata video1
  UsbAttributes generic{"0c45", "6366", std::nullopt, "480", "USB 2.0 Camera", std::nullopt};
  AddCamera(2, 10, generic);
  UsbAttributes paxs{"2b7a", "0234", "PS0234D4E5F", "480", "PAXS AR0234 Camera", std::nullopt};
  AddCamera(3, 2, paxs, true);  // video2 + metadata video3

  const auto records = Enumerate();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(kernel->OpenFds(), 0u);  // every probe closed its node again

  EXPECT_EQ(records[0].index, 0);
  EXPECT_EQ(records[0].path, tree.DevicePath(0));
  EXPECT_EQ(records[0].name, "PAXI AR0822 Camera");
  EXPECT_EQ(records[0].displayName, "PAXI AR0822 Camera");
  EXPECT_EQ(records[0].hardwareId, "vid_2b7a&pid_0822");
  EXPECT_EQ(records[0].vendorId, 0x2B7A);
  EXPECT_EQ(records[0].productId, 0x0822);
  EXPECT_EQ(records[0].serialNumber, "PX0822A1B2C");
  EXPECT_EQ(records[0].productType, OX_PRODUCT_OCI);
  EXPECT_EQ(records[0].interfaceType, USB);

  EXPECT_EQ(records[1].path, tree.DevicePath(2));
  EXPECT_EQ(records[1].productType, OX_PRODUCT_OCS);
  EXPECT_EQ(records[2].index, 2);
  EXPECT_EQ(records[2].path, tree.DevicePath(10));
  EXPECT_EQ(records[2].hardwareId, "vid_0c45&pid_6366");
  EXPECT_EQ(records[2].serialNumber, "");
  EXPECT_EQ(records[2].productType, OX_PRODUCT_GENERIC_UVC);

  // Activation objects follow the records.
  EXPECT_NE(list.GetActivate(2), nullptr);
  EXPECT_EQ(list.GetActivate(3), nullptr);
  EXPECT_EQ(list.GetActivate(-1), nullptr);
}

TEST_F(EnumerationTest, MissingAndGarbledAttributes) {
  struct Case {
    const char* what;
    std::function<void(UsbAttributes&)> change;
    std::string name;
    std::string hardwareId;
  };
  const Case cases[] = {
      {"garbled vendor", [](UsbAttributes& a) { a.idVendor = "zz12"; }, "PAXI AR0822 Camera", ""},
      {"vendor too long", [](UsbAttributes& a) { a.idVendor = "12345"; }, "PAXI AR0822 Camera", ""},
      {"no product ID", [](UsbAttributes& a) { a.idProduct.reset(); }, "PAXI AR0822 Camera", ""},
      {"no product string", [](UsbAttributes& a) { a.product.reset(); }, "Node Name", "vid_2b7a&pid_0822"},
      {"empty product string", [](UsbAttributes& a) { a.product = ""; }, "Node Name", "vid_2b7a&pid_0822"},
      {"binary serial", [](UsbAttributes& a) { a.serial = std::string("\x01\xff", 2); }, "PAXI AR0822 Camera",
       "vid_2b7a&pid_0822"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SysfsTree local;
    UsbAttributes attributes;
    c.change(attributes);
    local.AddNode(local.AddUsbDevice(1, attributes), 0, "Node Name");
    auto io = std::make_shared<fakev4l2::Kernel>();
    io->Add(local.DevicePath(0), fakev4l2::CameraNode());
    PlatformCameraListV4L2 localList(local.Sys(), local.Dev(), io);
    std::vector<CameraDeviceInfo> records;
    EXPECT_EQ(localList.Enumerate(records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, c.name);
    EXPECT_EQ(records[0].hardwareId, c.hardwareId);
    if (c.hardwareId.empty()) {
      EXPECT_EQ(records[0].vendorId | records[0].productId, 0);
    }
  }
}

TEST_F(EnumerationTest, NodesThatAreNoCameras) {
  // No video4linux class at all: nothing, and no failure.
  fs::remove_all(tree.Sys() / "class");
  EXPECT_TRUE(Enumerate().empty());
  fs::create_directories(tree.Sys() / "class" / "video4linux");

  UsbAttributes nameless;
  nameless.product.reset();
  tree.AddNode(tree.AddUsbDevice(1, nameless), 0, "");  // no name anywhere
  kernel->Add(tree.DevicePath(0), fakev4l2::CameraNode());
  tree.AddNode(tree.AddUsbDevice(2, {}), 4);  // its /dev node is gone
  tree.AddNode(tree.AddUsbDevice(3, {}), 5);  // its /dev node is not the user's to open
  kernel->Add(tree.DevicePath(5), fakev4l2::CameraNode()).openError = EACCES;
  fs::create_directory_symlink(tree.Sys() / "devices", tree.Sys() / "class" / "video4linux" / "v4l-subdev0");
  fs::create_directory_symlink(tree.Sys() / "devices", tree.Sys() / "class" / "video4linux" / "video");
  fs::create_directory_symlink(tree.Sys() / "devices", tree.Sys() / "class" / "video4linux" / "video1x");
  tree.AddPlatformNode(7, "Platform Camera");
  kernel->Add(tree.DevicePath(7), fakev4l2::CameraNode());

  LogCapture log;
  const auto records = Enumerate();
  EXPECT_TRUE(log.Contains("is the user in the video group?"));
  ASSERT_EQ(records.size(), 1u);
  // Not on USB: listed with no IDs, no serial, and no speed.
  EXPECT_EQ(records[0].name, "Platform Camera");
  EXPECT_EQ(records[0].hardwareId, "");
  EXPECT_EQ(records[0].vendorId, 0);
  EXPECT_EQ(records[0].serialNumber, "");
  EXPECT_EQ(CreateV4L2Backend(tree.Sys(), tree.Dev(), kernel)->UsbSpeed(records[0]), kUnknownUsbSpeed);
}

TEST_F(EnumerationTest, ADeviceThatVanishesBeforeOpenFailsCleanly) {
  AddCamera(1, 0, {});
  const auto records = Enumerate();
  ASSERT_EQ(records.size(), 1u);
  kernel->At(tree.DevicePath(0)).present = false;
  EXPECT_EQ(list.GetActivate(0)->CreateStreamer(records[0]), nullptr);
  EXPECT_EQ(kernel->OpenFds(), 0u);
}

TEST(UsbSpeedTest, SysfsSpeedsMapOntoTheApiSpeeds) {
  const std::pair<const char*, int> cases[] = {
      {"1.5", 0}, {"12", 1},  {"480", 2}, {"5000", 3}, {"10000", 3}, {"20000", 3},
      {"53.3", kUnknownUsbSpeed}, {"", kUnknownUsbSpeed}, {"fast", kUnknownUsbSpeed}, {"480x", kUnknownUsbSpeed},
      {"-480", kUnknownUsbSpeed},
  };
  for (const auto& [text, speed] : cases) EXPECT_EQ(sysfs::UsbSpeedOf(text), speed) << text;
}

TEST_F(EnumerationTest, UsbSpeedAnswersForTheRecordsDevice) {
  AddCamera(1, 0, {});
  UsbAttributes unknown;
  unknown.idProduct = "0234";
  unknown.speed.reset();
  AddCamera(2, 2, unknown);
  const auto records = Enumerate();
  ASSERT_EQ(records.size(), 2u);
  const auto backend = CreateV4L2Backend(tree.Sys(), tree.Dev(), kernel);
  EXPECT_EQ(backend->UsbSpeed(records[0]), 3);
  EXPECT_EQ(backend->UsbSpeed(records[1]), kUnknownUsbSpeed);

  // The node now belongs to another device, or the path names no node of ours.
  CameraDeviceInfo other = records[0];
  other.productId = 0x9999;
  EXPECT_EQ(backend->UsbSpeed(other), kUnknownUsbSpeed);
  other = records[0];
  other.path = "/elsewhere/video0";
  EXPECT_EQ(backend->UsbSpeed(other), kUnknownUsbSpeed);
}

}  // namespace
