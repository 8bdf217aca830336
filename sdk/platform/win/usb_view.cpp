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

#include <array>
#include <cstring>
#include <vector>

#include "common/legacy_logger.h"
#include "common/logger.h"
#include "platform/win/symbolic_link.h"

namespace {

constexpr int kHostControllers = 10;
constexpr DWORD kContainerIdBytes = 520;
constexpr size_t kMaxSerial = 32;
// kBaseContainerId: the container of a device node, shared by all nodes of one device.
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

// A CreateFile handle.
using Handle = Owned<HANDLE, decltype([](HANDLE h) { CloseHandle(h); })>;

HANDLE OpenForIoctl(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string Narrow(const wchar_t* text, size_t chars) {
  if (chars == 0) return "";
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(chars), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(chars), out.data(), n, nullptr, nullptr);
  return out;
}

// The two-step read of a name: a small request learns the length, the second one reads it.
// `Header` is the ioctl's structure (ActualLength/ConnectionIndex first, then the wide name).
template <typename Header>
std::string ReadName(HANDLE device, DWORD ioctl, Header request) {
  DWORD got = 0;
  Header small = request;
  if (!DeviceIoControl(device, ioctl, &small, sizeof(small), &small, sizeof(small), &got, nullptr)) return "";
  const DWORD length = small.ActualLength;
  if (length < 7 || length > 65536) return "";
  std::vector<uint8_t> buffer(length);
  std::memcpy(buffer.data(), &request, sizeof(request) < length ? sizeof(request) : length);
  if (!DeviceIoControl(device, ioctl, buffer.data(), length, buffer.data(), length, &got, nullptr)) return "";
  const auto* full = reinterpret_cast<const Header*>(buffer.data());
  const size_t offset = reinterpret_cast<const uint8_t*>(&full->NodeName) - buffer.data();
  const size_t chars = (length - offset) / sizeof(wchar_t);
  std::wstring name(full->NodeName, chars);
  name.resize(wcsnlen(name.c_str(), chars));
  return Narrow(name.c_str(), name.size());
}

// The driver-key and root-hub requests carry no port and name their field DriverKeyName/RootHubName.
template <typename Header>
std::string ReadControllerName(HANDLE device, DWORD ioctl) {
  Header small{};
  DWORD got = 0;
  if (!DeviceIoControl(device, ioctl, nullptr, 0, &small, sizeof(small), &got, nullptr)) return "";
  const DWORD length = small.ActualLength;
  if (length < 7 || length > 65536) return "";
  std::vector<uint8_t> buffer(length);
  if (!DeviceIoControl(device, ioctl, nullptr, 0, buffer.data(), length, &got, nullptr)) return "";
  const size_t offset = sizeof(ULONG);
  const size_t chars = (length - offset) / sizeof(wchar_t);
  const auto* text = reinterpret_cast<const wchar_t*>(buffer.data() + offset);
  return Narrow(text, wcsnlen(text, chars));
}

// Instance ID and base container ID of one device of a SetupAPI list.
bool InstanceIdOf(HDEVINFO list, SP_DEVINFO_DATA& device, std::string& id) {
  std::array<char, MAX_DEVICE_ID_LEN + 1> buffer{};
  if (!SetupDiGetDeviceInstanceIdA(list, &device, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr)) {
    return false;
  }
  id = buffer.data();
  return true;
}

bool ContainerIdOf(HDEVINFO list, SP_DEVINFO_DATA& device, std::string& container) {
  std::array<BYTE, kContainerIdBytes> buffer{};
  if (!SetupDiGetDeviceRegistryPropertyA(list, &device, kBaseContainerId, nullptr, buffer.data(),
                                         static_cast<DWORD>(buffer.size() - 1), nullptr)) {
    return false;
  }
  container = reinterpret_cast<const char*>(buffer.data());
  return true;
}

// A SetupAPI device list.
using DeviceList = Owned<HDEVINFO, decltype([](HDEVINFO list) { SetupDiDestroyDeviceInfoList(list); })>;

}  // namespace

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
  const std::string instancePart = winlink::InstancePartOf(symbolicLink);

  // The video interface's own node, for its container: the USB device it belongs to.
  std::string container;
  {
    DeviceList list(SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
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
      if (!ContainerIdOf(list.get(), device, container)) {
        OX_ERROR("Get Device Registry Property Fail");
        return -1;
      }
    }
  }
  if (container.empty()) return 0;

  // The USB device in that container: its instance ID ends in the serial number.
  DeviceList list(SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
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
    if (winlink::HexAt(id, 8) != vendorId || winlink::HexAt(id, 17) != productId) continue;
    std::string candidate;
    if (!ContainerIdOf(list.get(), device, candidate)) {
      OX_ERROR("Get Device Registry Property Fail");
      return -1;
    }
    if (candidate == container) serialNumber_ = id.size() > 22 ? id.substr(22, kMaxSerial) : "";
  }
  return 0;
}

bool USBView::EnumerateHostControllers(uint16_t vendorId, uint16_t productId) {
  vendorId_ = vendorId;
  productId_ = productId;
  speedText_.clear();
  speed_ = -1;
  bool all = true;
  for (int n = 0; n < kHostControllers; ++n) {
    // Controller numbers may have gaps (a removed card): look at every number.
    Handle controller(OpenForIoctl("\\\\.\\HCD" + std::to_string(n)));
    if (!controller.valid()) {
      all = false;
      continue;
    }
    if (ReadControllerName<USB_HCD_DRIVERKEY_NAME>(controller.get(), IOCTL_GET_HCD_DRIVERKEY_NAME).empty()) continue;
    const std::string rootHub = ReadControllerName<USB_ROOT_HUB_NAME>(controller.get(), IOCTL_USB_GET_ROOT_HUB_NAME);
    if (rootHub.empty()) continue;
    EnumerateHub(rootHub, "Root Hub");
  }
  return all;
}

void USBView::EnumerateHub(const std::string& hubName, const char* label) {
  const std::string path = "\\\\.\\" + hubName;
  OZ_DEBUG("%s: %s", label, path.c_str());
  Handle hub(OpenForIoctl(path));
  if (!hub.valid()) {
    OZ_ERROR("CreateFile Fail");
    return;
  }
  USB_NODE_INFORMATION node{};
  DWORD got = 0;
  if (!DeviceIoControl(hub.get(), IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof(node), &node, sizeof(node), &got,
                       nullptr)) {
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
    if (!DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, info, buffer.size(), info, buffer.size(),
                         &got, nullptr)) {
      return;
    }
    if (info->ConnectionStatus != DeviceConnected) continue;
    if (info->DeviceIsHub) {
      USB_NODE_CONNECTION_NAME request{};
      request.ConnectionIndex = port;
      const std::string name = ReadName(hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, request);
      if (!name.empty()) EnumerateHub(name, " - External Hub");
    }
    if (info->DeviceDescriptor.idVendor != vendorId_ || info->DeviceDescriptor.idProduct != productId_) continue;

    USB_NODE_CONNECTION_INFORMATION_EX_V2 v2{};
    v2.ConnectionIndex = port;
    v2.Length = sizeof(v2);
    v2.SupportedUsbProtocols.Usb300 = 1;
    const bool haveV2 = DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2, &v2, sizeof(v2), &v2,
                                        sizeof(v2), &got, nullptr);
    std::array<uint8_t, 365> exBuffer{};
    auto* ex = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION_EX*>(exBuffer.data());
    ex->ConnectionIndex = port;
    if (!DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, ex, exBuffer.size(), ex, exBuffer.size(),
                         &got, nullptr)) {
      continue;
    }
    int speed = ex->Speed;
    // The extended information says "high" for a SuperSpeed device; the second version knows better.
    if (speed == 2 && haveV2 && (v2.Flags.ul & 5) != 0) speed = 3;
    speed_ = speed;
    speedText_ = UsbSpeedText(speed);
    OZ_DEBUG("[PORT%lu]: connectionInfoEx: Speed=0x%02X %s", static_cast<unsigned long>(port), speed,
             speedText_.c_str());
  }
}
