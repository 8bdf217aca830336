// The hub walk against a fake topology (Wine has no USB hubs): two cameras of one model, one on
// the root hub and one behind an external hub, a port that does not answer before them, and a
// host controller that cannot be opened.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/usb_view.h"

namespace {

constexpr uint16_t kVendor = 0x2B7A;
constexpr uint16_t kProduct = 0x0822;
constexpr const char* kFirstKey = "{36fc9e60-c465-11cf-8056-444553540000}\\0007";
constexpr const char* kSecondKey = "{36fc9e60-c465-11cf-8056-444553540000}\\0012";

struct Port {
  bool answers = true;
  bool connected = false;
  std::wstring hub;  // the name of a hub attached here
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::wstring driverKey;
  UCHAR speed = 0;
  ULONG v2Flags = 0;
};

Port Silent() {
  Port port;
  port.answers = false;
  return port;
}
Port Empty() { return Port{}; }
Port Hub(const wchar_t* name) {
  Port port;
  port.connected = true;
  port.hub = name;
  return port;
}
Port Camera(const wchar_t* driverKey, ULONG v2Flags) {
  Port port;
  port.connected = true;
  port.vendorId = kVendor;
  port.productId = kProduct;
  port.driverKey = driverKey;
  port.speed = UsbHighSpeed;
  port.v2Flags = v2Flags;
  return port;
}

class FakeHubs : public UsbHubIo {
 public:
  std::map<std::wstring, std::vector<Port>> hubs{
      {L"ROOT", {Silent(), Camera(L"{36fc9e60-c465-11cf-8056-444553540000}\\0007", 0), Hub(L"HUB2")}},
      // Reported as high speed; the second version of the information says SuperSpeed.
      {L"HUB2", {Camera(L"{36FC9E60-C465-11CF-8056-444553540000}\\0012", 1), Empty()}},
  };
  std::vector<std::wstring> HostControllers() override { return {L"\\\\?\\pci#hc0", L"\\\\?\\pci#hc-removed"}; }
  HANDLE Open(const std::wstring& path) override {
    if (path == L"\\\\?\\pci#hc0") return Handle(0);
    for (size_t i = 0; const auto& [name, ports] : hubs) {
      ++i;
      if (path == L"\\\\.\\" + name) return Handle(i);
    }
    return INVALID_HANDLE_VALUE;
  }
  void Close(HANDLE) override {}
  bool Control(HANDLE device, DWORD code, void* in, DWORD, void* out, DWORD outBytes, DWORD* got) override {
    const size_t id = reinterpret_cast<uintptr_t>(device) - 1;
    if (id == 0) return code == IOCTL_USB_GET_ROOT_HUB_NAME && Name(out, outBytes, got, L"ROOT", false);
    auto hub = hubs.begin();
    std::advance(hub, id - 1);
    const auto& ports = hub->second;
    if (code == IOCTL_USB_GET_NODE_INFORMATION) {
      auto* node = static_cast<USB_NODE_INFORMATION*>(out);
      node->u.HubInformation.HubDescriptor.bNumberOfPorts = static_cast<UCHAR>(ports.size());
      return true;
    }
    const ULONG index = *static_cast<const ULONG*>(in);
    if (index < 1 || index > ports.size()) return false;
    const Port& port = ports[index - 1];
    if (!port.answers) return false;
    switch (code) {
      case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION: {
        auto* info = static_cast<USB_NODE_CONNECTION_INFORMATION*>(out);
        info->ConnectionStatus = port.connected ? DeviceConnected : NoDeviceConnected;
        info->DeviceIsHub = !port.hub.empty();
        info->DeviceDescriptor.idVendor = port.vendorId;
        info->DeviceDescriptor.idProduct = port.productId;
        return true;
      }
      case IOCTL_USB_GET_NODE_CONNECTION_NAME: return Name(out, outBytes, got, port.hub, true);
      case IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME: return Name(out, outBytes, got, port.driverKey, true);
      case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2:
        static_cast<USB_NODE_CONNECTION_INFORMATION_EX_V2*>(out)->Flags.ul = port.v2Flags;
        return true;
      case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX:
        static_cast<USB_NODE_CONNECTION_INFORMATION_EX*>(out)->Speed = port.speed;
        return true;
      default: return false;
    }
  }

 private:
  static HANDLE Handle(size_t id) { return reinterpret_cast<HANDLE>(id + 1); }
  // A name answer: [the port,] the whole answer's length, the name; cut to the buffer given.
  static bool Name(void* out, DWORD outBytes, DWORD* got, const std::wstring& name, bool ofPort) {
    std::vector<uint8_t> answer(ofPort ? 8 : 4);
    const ULONG length = static_cast<ULONG>(answer.size() + (name.size() + 1) * sizeof(wchar_t));
    std::memcpy(answer.data() + (ofPort ? 4 : 0), &length, sizeof length);
    if (ofPort) std::memcpy(answer.data(), out, 4);  // the port asked for
    const auto* text = reinterpret_cast<const uint8_t*>(name.c_str());
    answer.insert(answer.end(), text, text + (name.size() + 1) * sizeof(wchar_t));
    *got = std::min<DWORD>(outBytes, static_cast<DWORD>(answer.size()));
    std::memcpy(out, answer.data(), *got);
    return true;
  }
};

TEST(UsbViewWin, EachCameraIsFoundOnItsOwnPortBehindAPortThatDoesNotAnswer) {
  FakeHubs hubs;
  USBView view(hubs);
  struct Case {
    const char* driverKey;
    int speed;
    const char* text;
  };
  const Case cases[] = {
      {kFirstKey, 2, "HighSpeed"},
      {kSecondKey, 3, "SuperSpeed"},
      {"", 3, "SuperSpeed"},  // no driver key: the last port of the model the walk visits
      {"{36fc9e60-c465-11cf-8056-444553540000}\\0099", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driverKey);
    // A controller that cannot be opened is reported, and the others are still walked.
    EXPECT_FALSE(view.EnumerateHostControllers(kVendor, kProduct, c.driverKey));
    EXPECT_EQ(view.Speed(), c.speed);
    EXPECT_EQ(view.SpeedText(), c.text);
  }
}

}  // namespace
