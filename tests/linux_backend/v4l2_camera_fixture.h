// One camera on a scripted kernel, reached through the V4L2 backend's seam: the device list,
// the activation object, the streamer and its control.
#pragma once

#include <gtest/gtest.h>

#include "fake_v4l2_kernel.h"
#include "platform/linux/platform_camera_list_v4l2.h"
#include "sysfs_tree.h"
#include "usb_descriptor_builder.h"

class V4L2Camera : public ::testing::Test {
 protected:
  explicit V4L2Camera(std::vector<uint8_t> descriptors = usbdesc::OwnCameraDescriptors(3)) {
    UsbAttributes attributes;
    attributes.descriptors = std::move(descriptors);
    usbDevice = tree.AddUsbDevice(1, attributes);
    tree.AddNode(usbDevice, 0);
    kernel->Add(path, fakev4l2::CameraNode());
  }

  // Creates the streamer and its control; true when the device initialised.
  bool Open() {
    std::vector<CameraDeviceInfo> records;
    list.Enumerate(records);
    if (records.empty()) return false;
    streamer = list.GetActivate(0)->CreateStreamer(records[0]);
    if (!streamer) return false;
    control = streamer->GetCameraControl();
    return true;
  }

  fakev4l2::Node& Node() { return kernel->At(path); }

  SysfsTree tree;
  fs::path usbDevice;
  std::string path = tree.DevicePath(0);
  std::shared_ptr<fakev4l2::Kernel> kernel = std::make_shared<fakev4l2::Kernel>();
  PlatformCameraListV4L2 list{tree.Sys(), tree.Dev(), kernel};
  std::unique_ptr<CameraStreamer> streamer;
  std::shared_ptr<CameraControl> control;
};
