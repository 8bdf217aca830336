// The device paths of the present interfaces of one device-interface class, from SetupAPI.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::vector<std::wstring> DeviceInterfacePaths(const GUID& interfaceClass);
