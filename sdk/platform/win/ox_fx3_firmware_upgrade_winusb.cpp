/*
 * Finds Cypress USB devices and opens one through WinUSB for FX3 firmware transfers. The boot bus
 * walks the present USB device interfaces once, at construction, and keeps each whose path carries
 * vendor ID 04B4, with its product ID. Open then makes a file handle and a WinUSB handle on the
 * chosen path and hands both to a boot device, which frees them when destroyed. Every descriptor
 * read and control transfer goes through that WinUSB handle, bounded by a 5000 ms timeout set when
 * the device is made.
 */
#include "platform/win/ox_fx3_firmware_upgrade_winusb.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <usbiodef.h>
#include <winusb.h>
// clang-format on

#include <fmt/format.h>

#include <string>
#include <vector>

#include "common/logger.h"
#include "common/system_error.h"
#include "platform/win/device_interfaces.h"
#include "platform/win/symbolic_link.h"
#include "platform/win/wide_text.h"

namespace {

// Only the vendor ID is compared, so every Cypress device present becomes a candidate, whatever
// its product ID.
constexpr uint16_t kCypressVendorId = 0x04B4;
constexpr ULONG kTimeoutMs = 5000;

class Fx3BootDeviceWinUsb : public Fx3BootDevice {
 public:
  Fx3BootDeviceWinUsb(HANDLE file, WINUSB_INTERFACE_HANDLE usb, uint16_t vendorId, uint16_t productId)
      : file_(file), usb_(usb), vendorId_(vendorId), productId_(productId) {
    ULONG timeout = kTimeoutMs;
    // Pipe 0 is the default control pipe, so this timeout bounds both FriendlyName's descriptor
    // reads and ControlTransfer.
    WinUsb_SetPipePolicy(usb_, 0, PIPE_TRANSFER_TIMEOUT, sizeof(timeout), &timeout);
  }
  // The WinUSB handle is freed before the file handle it was initialized on; the object owns both
  // from construction.
  ~Fx3BootDeviceWinUsb() override {
    WinUsb_Free(usb_);
    CloseHandle(file_);
  }
  Fx3BootDeviceWinUsb(const Fx3BootDeviceWinUsb&) = delete;
  Fx3BootDeviceWinUsb& operator=(const Fx3BootDeviceWinUsb&) = delete;

  uint16_t VendorId() const override { return vendorId_; }
  uint16_t ProductId() const override { return productId_; }
  std::string FriendlyName() const override {
    USB_DEVICE_DESCRIPTOR descriptor{};
    ULONG got = 0;
    // An iProduct of 0 means the device has no product string, so the name falls back to the IDs
    // below.
    if (WinUsb_GetDescriptor(usb_, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, reinterpret_cast<PUCHAR>(&descriptor),
                             sizeof(descriptor), &got) &&
        descriptor.iProduct != 0) {
      // 256 bytes holds any string descriptor, whose length field is a single byte.
      std::vector<UCHAR> text(256);
      if (WinUsb_GetDescriptor(usb_, USB_STRING_DESCRIPTOR_TYPE, descriptor.iProduct, 0x0409, text.data(),
                               static_cast<ULONG>(text.size()), &got) &&
          got > 2) {
        std::string name;
        // UTF-16LE after the two-byte header; the names are ASCII.
        for (ULONG i = 2; i + 1 < got; i += 2) name.push_back(text[i + 1] == 0 ? static_cast<char>(text[i]) : '?');
        return name;
      }
    }
    // For example, "USB device 04b4:00f3".
    return fmt::format("USB device {:04x}:{:04x}", vendorId_, productId_);
  }
  bool ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                       std::span<uint8_t> data) override {
    // The setup packet's length field is 16 bits, so a longer buffer cannot be described and
    // nothing is sent.
    if (data.size() > 0xFFFF) return false;
    WINUSB_SETUP_PACKET setup{};
    setup.RequestType = requestType;
    setup.Request = request;
    setup.Value = value;
    setup.Index = index;
    setup.Length = static_cast<USHORT>(data.size());
    ULONG moved = 0;
    if (!WinUsb_ControlTransfer(usb_, setup, data.data(), static_cast<ULONG>(data.size()), &moved, nullptr)) {
      OX_DEBUG("control request 0x{:02x}: error {}", request, GetLastError());
      return false;
    }
    // A short transfer also counts as failure: true only when exactly the buffer's size moved.
    return moved == data.size();
  }

 private:
  HANDLE file_;
  WINUSB_INTERFACE_HANDLE usb_;
  uint16_t vendorId_;
  uint16_t productId_;
};

struct Candidate {
  std::wstring path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

// Cypress devices among the present USB devices, by their device interface path.
class Fx3BootBusWinUsb : public Fx3BootBus {
 public:
  Fx3BootBusWinUsb() {
    for (auto& path : DeviceInterfacePaths(GUID_DEVINTERFACE_USB_DEVICE)) {
      // \\?\usb#vid_04b4&pid_00f3#...: the IDs are in the path.
      const std::string hardwareId = winlink::HardwareIdOf(Utf8Of(path.c_str()));
      // From "vid_04b4&pid_00f3", offset 4 gives 0x04B4 and offset 13 gives 0x00F3.
      Candidate candidate{std::move(path), winlink::HexAt(hardwareId, 4), winlink::HexAt(hardwareId, 13)};
      if (candidate.vendorId == kCypressVendorId) devices_.push_back(std::move(candidate));
    }
  }

  int DeviceCount() const override { return static_cast<int>(devices_.size()); }

  std::unique_ptr<Fx3BootDevice> Open(int index) override {
    // The index is into the list made at construction, which is not refreshed.
    if (index < 0 || static_cast<size_t>(index) >= devices_.size()) return nullptr;
    const Candidate& device = devices_[static_cast<size_t>(index)];
    // WinUsb_Initialize needs a handle opened with FILE_FLAG_OVERLAPPED.
    HANDLE file = CreateFileW(device.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      OX_ERROR("Failed to open device");
      OX_DEBUG("CreateFile {}: {}", Utf8Of(device.path.c_str()), orvix::SystemErrorText(GetLastError()));
      return nullptr;
    }
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    if (!WinUsb_Initialize(file, &usb)) {
      // Most often the device is still bound to another driver than WinUSB.
      OX_ERROR("Failed to open device");
      OX_DEBUG("WinUsb_Initialize {}: {}", Utf8Of(device.path.c_str()), orvix::SystemErrorText(GetLastError()));
      // No device object exists yet to own the file handle, so it is closed here.
      CloseHandle(file);
      return nullptr;
    }
    return std::make_unique<Fx3BootDeviceWinUsb>(file, usb, device.vendorId, device.productId);
  }

 private:
  std::vector<Candidate> devices_;
};

}  // namespace

// Each call makes a new bus, so the USB devices are listed again.
std::unique_ptr<Fx3BootBus> OxFX3FirmwareUpgradeWinUsb::CreateBootBus() { return std::make_unique<Fx3BootBusWinUsb>(); }
