#include "platform/win/usb_view.h"

// clang-format off
#include <initguid.h>
#include <winioctl.h>
#include <setupapi.h>
#include <cfgmgr32.h>
#include <usbiodef.h>
#include <usbioctl.h>
#include <devpkey.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/legacy_logger.h"
#include "common/logger.h"
#include "platform/win/device_interfaces.h"
#include "platform/win/symbolic_link.h"
#include "platform/win/wide_text.h"

namespace {

constexpr DWORD kPropertyBytes = 1040;  // a container ID or driver key, as wide text
// SPDRP_BASE_CONTAINERID: the container of a device node, shared by all nodes of one device.
constexpr DWORD kBaseContainerId = 0x24;

// Owns a handle that is INVALID_HANDLE_VALUE when the call that made it failed.
template <class H, class Release>
class Owned {
 public:
  explicit Owned(H h) : h_(h) {}
  ~Owned() {
    if (valid()) Release{}(h_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  H get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  H h_;
};

// A SetupAPI device list.
using DeviceList = Owned<HDEVINFO, decltype([](HDEVINFO list) { SetupDiDestroyDeviceInfoList(list); })>;

// A controller or hub opened for I/O controls, closed with the object.
class Handle {
 public:
  Handle(UsbHubIo& io, const std::wstring& path) : io_(io), h_(io.Open(path)) {}
  ~Handle() {
    if (valid()) io_.Close(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  UsbHubIo& io_;
  HANDLE h_;
};

// The two-step read of a wide name: a small request learns the length, the second one reads it.
// `request` is the ioctl's input (the port, or nothing) of `requestBytes`; the name follows
// `nameOffset` bytes into the answer.
std::wstring ReadName(UsbHubIo& io, HANDLE device, DWORD ioctl, const void* request, DWORD requestBytes,
                      size_t nameOffset) {
  struct {
    ULONG first;
    ULONG second;
    WCHAR name[2];
  } small{};
  DWORD got = 0;
  if (requestBytes) std::memcpy(&small, request, std::min<size_t>(requestBytes, sizeof small));
  if (!io.Control(device, ioctl, requestBytes ? &small : nullptr, requestBytes, &small, sizeof small, &got)) {
    return L"";
  }
  // ActualLength: the first field of the controller's answers, the second of a port's.
  const DWORD length = nameOffset == sizeof(ULONG) ? small.first : small.second;
  if (length <= nameOffset || length > 65536) return L"";
  std::vector<uint8_t> buffer(length);
  if (requestBytes) std::memcpy(buffer.data(), request, std::min<size_t>(requestBytes, length));
  if (!io.Control(device, ioctl, requestBytes ? buffer.data() : nullptr, requestBytes ? length : 0, buffer.data(),
                  length, &got)) {
    return L"";
  }
  const size_t chars = (length - nameOffset) / sizeof(wchar_t);
  const auto* text = reinterpret_cast<const wchar_t*>(buffer.data() + nameOffset);
  return std::wstring(text, wcsnlen(text, chars));
}

std::wstring ReadPortName(UsbHubIo& io, HANDLE hub, DWORD ioctl, ULONG port) {
  // USB_NODE_CONNECTION_NAME and USB_NODE_CONNECTION_DRIVERKEY_NAME: the port, the length, the name.
  const ULONG request[2] = {port, 0};
  return ReadName(io, hub, ioctl, request, sizeof request, offsetof(USB_NODE_CONNECTION_NAME, NodeName));
}

// Instance ID and registry properties of one device of a SetupAPI list, as UTF-8.
bool InstanceIdOf(HDEVINFO list, SP_DEVINFO_DATA& device, std::string& id) {
  std::array<wchar_t, MAX_DEVICE_ID_LEN + 1> buffer{};
  if (!SetupDiGetDeviceInstanceIdW(list, &device, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr)) {
    return false;
  }
  id = Utf8Of(buffer.data());
  return true;
}

bool PropertyOf(HDEVINFO list, SP_DEVINFO_DATA& device, DWORD property, std::string& value) {
  std::array<wchar_t, kPropertyBytes / sizeof(wchar_t) + 1> buffer{};
  if (!SetupDiGetDeviceRegistryPropertyW(list, &device, property, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                                         kPropertyBytes, nullptr)) {
    return false;
  }
  value = Utf8Of(buffer.data());
  return true;
}

}  // namespace

UsbHubIo& UsbHubIo::System() {
  static UsbHubIo system;
  return system;
}

std::vector<std::wstring> UsbHubIo::HostControllers() {
  return DeviceInterfacePaths(GUID_DEVINTERFACE_USB_HOST_CONTROLLER);
}

HANDLE UsbHubIo::Open(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

void UsbHubIo::Close(HANDLE handle) { CloseHandle(handle); }

bool UsbHubIo::Control(HANDLE device, DWORD code, void* in, DWORD inBytes, void* out, DWORD outBytes, DWORD* got) {
  return DeviceIoControl(device, code, in, inBytes, out, outBytes, got, nullptr);
}

const char* UsbSpeedText(int speed) {
  switch (speed) {
    case 0: return "LowSpeed";
    case 1: return "FullSpeed";
    case 2: return "HighSpeed";
    case 3: return "SuperSpeed";
    default: return "NA";
  }
}

int USBView::GetUSBDeviceSerialNumber(uint16_t vendorId, uint16_t productId, const std::string& symbolicLink) {
  serialNumber_.clear();
  driverKey_.clear();
  const std::string instancePart = winlink::InstancePartOf(symbolicLink);

  // The video interface's own node, for its container: the USB device it belongs to.
  std::string container;
  {
    DeviceList list(SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!list.valid()) {
      OX_ERROR("Get class devices fail");
      return -1;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(list.get(), i, &device); ++i) {
      std::string id;
      if (!InstanceIdOf(list.get(), device, id)) {
        OX_ERROR("Get device instance ID fail");
        return -1;
      }
      const auto parsed = winlink::ParseInstanceId(id);
      if (parsed.vendorId != vendorId || parsed.productId != productId || parsed.tail != instancePart) continue;
      if (!PropertyOf(list.get(), device, kBaseContainerId, container)) {
        OX_ERROR("Get Device Registry Property Fail");
        return -1;
      }
    }
  }
  if (container.empty()) return 0;

  // The USB device in that container: its instance ID ends in the serial it reported.
  DeviceList list(SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
                                       DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!list.valid()) {
    OX_ERROR("Get class devices fail");
    return -1;
  }
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  for (DWORD i = 0; SetupDiEnumDeviceInfo(list.get(), i, &device); ++i) {
    std::string id;
    if (!InstanceIdOf(list.get(), device, id)) {
      OX_ERROR("Get device instance ID fail");
      return -1;
    }
    const auto parsed = winlink::ParseInstanceId(id);
    if (parsed.vendorId != vendorId || parsed.productId != productId) continue;
    std::string candidate;
    if (!PropertyOf(list.get(), device, kBaseContainerId, candidate)) {
      OX_ERROR("Get Device Registry Property Fail");
      return -1;
    }
    if (candidate != container) continue;
    serialNumber_ = winusb::SerialOfInstanceId(id);
    if (!PropertyOf(list.get(), device, SPDRP_DRIVER, driverKey_)) driverKey_.clear();
  }
  return 0;
}

bool USBView::EnumerateHostControllers(uint16_t vendorId, uint16_t productId, const std::string& driverKey) {
  vendorId_ = vendorId;
  productId_ = productId;
  ports_.clear();
  speedText_.clear();
  speed_ = -1;
  bool all = true;
  for (const auto& path : io_.HostControllers()) {
    Handle controller(io_, path);
    if (!controller.valid()) {
      all = false;
      continue;
    }
    // USB_ROOT_HUB_NAME: the length, then the name.
    const std::wstring rootHub = ReadName(io_, controller.get(), IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0,
                                          offsetof(USB_ROOT_HUB_NAME, RootHubName));
    if (!rootHub.empty()) EnumerateHub(rootHub, "Root Hub");
  }
  speed_ = winusb::SpeedOfPort(ports_, vendorId, productId, driverKey);
  if (speed_ >= 0) speedText_ = UsbSpeedText(speed_);
  return all;
}

void USBView::EnumerateHub(const std::wstring& hubName, const char* label) {
  const std::wstring path = L"\\\\.\\" + hubName;
  OZ_DEBUG("%s: %s", label, Utf8Of(path.c_str()).c_str());
  Handle hub(io_, path);
  if (!hub.valid()) {
    OZ_ERROR("CreateFile Fail");
    return;
  }
  USB_NODE_INFORMATION node{};
  DWORD got = 0;
  if (!io_.Control(hub.get(), IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof(node), &node, sizeof(node), &got)) {
    OZ_ERROR("nDeviceIoControl Fail");
    return;
  }
  EnumerateHubPorts(hub.get(), node.u.HubInformation.HubDescriptor.bNumberOfPorts);
}

void USBView::EnumerateHubPorts(HANDLE hub, ULONG portCount) {
  for (ULONG port = 1; port <= portCount; ++port) {
    // Room for the pipes of a device with many endpoints after the fixed part.
    std::array<uint8_t, 365> buffer{};
    auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION*>(buffer.data());
    info->ConnectionIndex = port;
    DWORD got = 0;
    // A port that does not answer says nothing of the ports after it.
    if (!io_.Control(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, info, buffer.size(), info, buffer.size(), &got)) {
      continue;
    }
    if (info->ConnectionStatus != DeviceConnected) continue;
    if (info->DeviceIsHub) {
      const std::wstring name = ReadPortName(io_, hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, port);
      if (!name.empty()) EnumerateHub(name, " - External Hub");
    }
    if (info->DeviceDescriptor.idVendor != vendorId_ || info->DeviceDescriptor.idProduct != productId_) continue;

    USB_NODE_CONNECTION_INFORMATION_EX_V2 v2{};
    v2.ConnectionIndex = port;
    v2.Length = sizeof(v2);
    v2.SupportedUsbProtocols.Usb300 = 1;
    const bool haveV2 =
        io_.Control(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2, &v2, sizeof(v2), &v2, sizeof(v2), &got);
    std::array<uint8_t, 365> exBuffer{};
    auto* ex = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION_EX*>(exBuffer.data());
    ex->ConnectionIndex = port;
    if (!io_.Control(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, ex, exBuffer.size(), ex, exBuffer.size(),
                     &got)) {
      continue;
    }
    int speed = ex->Speed;
    // The extended information says "high" for a SuperSpeed device; the second version knows better.
    if (speed == 2 && haveV2 && (v2.Flags.ul & 5) != 0) speed = 3;
    const std::wstring driverKey = ReadPortName(io_, hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, port);
    ports_.push_back({vendorId_, productId_, Utf8Of(driverKey.c_str()), speed});
    OZ_DEBUG("[PORT%lu]: connectionInfoEx: Speed=0x%02X %s", static_cast<unsigned long>(port), speed,
             UsbSpeedText(speed));
  }
}
