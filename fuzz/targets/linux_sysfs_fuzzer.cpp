// What the Linux backend reads from sysfs about a video node's USB device: the ID, interface and
// speed attributes as text and the raw descriptors, in a sysfs tree of our own.
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "platform/linux/sysfs_usb_device.h"
#include "platform/linux/uvc_descriptors.h"

namespace fs = std::filesystem;

namespace {

// <root>/class/video4linux/video0/device -> the interface folder below the USB device's folder.
struct Tree {
  Tree() {
    fs::create_directories(interface);
    fs::create_directories(node);
    fs::create_symlink(interface, node / "device");
  }
  const fs::path root = fuzz::ScratchFolder() / "sys";
  const fs::path usb = root / "devices/pci0000:00/usb1/1-1";
  const fs::path interface = usb / "1-1:1.0";
  const fs::path node = root / "class/video4linux/video0";
};

}  // namespace

// Input: idVendor, idProduct, bInterfaceNumber and speed as length-prefixed pieces, then the
// descriptors.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Tree tree;
  fuzz::Pieces pieces(data, size);
  const auto write = [](const fs::path& file, std::span<const uint8_t> bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write(tree.usb / "idVendor", pieces.Next());
  write(tree.usb / "idProduct", pieces.Next());
  write(tree.interface / "bInterfaceNumber", pieces.Next());
  write(tree.usb / "speed", pieces.Next());
  const auto descriptors = pieces.Rest();
  write(tree.usb / "descriptors", descriptors);

  sysfs::UsbDeviceOf(tree.node, tree.root);
  sysfs::ExtensionUnitOf(tree.node, tree.root);
  sysfs::UsbSpeedOf(sysfs::ReadAttribute(tree.usb / "speed"));
  FindExtensionUnitId(descriptors, kOrvixExtensionUnitGuid, std::nullopt);
  return 0;
}
