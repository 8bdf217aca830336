#include "platform/win/device_interfaces.h"

#include <setupapi.h>

#include <cstdint>

std::vector<std::wstring> DeviceInterfacePaths(const GUID& interfaceClass) {
  std::vector<std::wstring> paths;
  const HDEVINFO list = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (list == INVALID_HANDLE_VALUE) return paths;
  SP_DEVICE_INTERFACE_DATA face{};
  face.cbSize = sizeof face;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &interfaceClass, i, &face); ++i) {
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailW(list, &face, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<uint8_t> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (SetupDiGetDeviceInterfaceDetailW(list, &face, detail, needed, nullptr, nullptr)) {
      paths.emplace_back(detail->DevicePath);
    }
  }
  SetupDiDestroyDeviceInfoList(list);
  return paths;
}
