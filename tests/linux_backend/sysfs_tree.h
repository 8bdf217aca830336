// A sysfs and /dev tree in a temporary folder, laid out as the kernel lays out UVC cameras:
//   sys/devices/usb1/1-N/                       idVendor, idProduct, serial, speed, product, descriptors
//   sys/devices/usb1/1-N/1-N:1.0/               bInterfaceNumber
//   sys/devices/usb1/1-N/1-N:1.0/video4linux/videoK/   name, device -> ../..
//   sys/class/video4linux/videoK -> ../../devices/usb1/1-N/1-N:1.0/video4linux/videoK
//   dev/videoK
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

// Attributes of a USB device; an absent value leaves the attribute file out.
struct UsbAttributes {
  std::optional<std::string> idVendor = "2b7a";
  std::optional<std::string> idProduct = "0822";
  std::optional<std::string> serial = "PX0822A1B2C";
  std::optional<std::string> speed = "5000";
  std::optional<std::string> product = "PAXI AR0822 Camera";
  std::optional<std::vector<uint8_t>> descriptors;
};

class SysfsTree {
 public:
  SysfsTree() {
    root_ = fs::temp_directory_path() / ("oxsysfs-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(root_);
    fs::create_directories(Sys() / "class" / "video4linux");
    fs::create_directories(Dev());
  }
  ~SysfsTree() { fs::remove_all(root_); }
  SysfsTree(const SysfsTree&) = delete;
  SysfsTree& operator=(const SysfsTree&) = delete;

  fs::path Sys() const { return root_ / "sys"; }
  fs::path Dev() const { return root_ / "dev"; }
  std::string DevicePath(int node) const { return (Dev() / ("video" + std::to_string(node))).string(); }

  // A USB device on port `port` with one VideoControl interface; returns its folder.
  fs::path AddUsbDevice(int port, const UsbAttributes& a) {
    const fs::path device = Sys() / "devices" / "usb1" / ("1-" + std::to_string(port));
    fs::create_directories(device);
    Write(device / "idVendor", a.idVendor);
    Write(device / "idProduct", a.idProduct);
    Write(device / "serial", a.serial);
    Write(device / "speed", a.speed);
    Write(device / "product", a.product);
    if (a.descriptors) {
      std::ofstream(device / "descriptors", std::ios::binary)
          .write(reinterpret_cast<const char*>(a.descriptors->data()), static_cast<std::streamsize>(a.descriptors->size()));
    }
    Write(Interface(device) / "bInterfaceNumber", std::string("00"));
    return device;
  }

  // Video node `node` on the VideoControl interface of `device`.
  void AddNode(const fs::path& device, int node, const std::string& name = "PAXI AR0822 Camera") {
    const std::string nodeName = "video" + std::to_string(node);
    const fs::path dir = Interface(device) / "video4linux" / nodeName;
    fs::create_directories(dir);
    Write(dir / "name", name);
    fs::create_directory_symlink("../..", dir / "device");
    fs::create_directory_symlink(fs::relative(dir, Sys() / "class" / "video4linux"), Sys() / "class" / "video4linux" / nodeName);
    std::ofstream(Dev() / nodeName).put('\0');
  }

  // A node of a device that is not on USB (a platform camera).
  void AddPlatformNode(int node, const std::string& name) {
    const std::string nodeName = "video" + std::to_string(node);
    const fs::path parent = Sys() / "devices" / "platform" / "camera";
    const fs::path dir = parent / "video4linux" / nodeName;
    fs::create_directories(dir);
    Write(dir / "name", name);
    fs::create_directory_symlink("../..", dir / "device");
    fs::create_directory_symlink(fs::relative(dir, Sys() / "class" / "video4linux"), Sys() / "class" / "video4linux" / nodeName);
  }

  static void Write(const fs::path& file, const std::optional<std::string>& text) {
    if (text) std::ofstream(file) << *text << '\n';
  }

 private:
  static fs::path Interface(const fs::path& device) {
    return device / (device.filename().string() + ":1.0");
  }

  fs::path root_;
  static inline int counter_ = 0;
};
