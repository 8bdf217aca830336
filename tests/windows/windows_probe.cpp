// A program the Windows tests start on their own: what happens to orvixsdk.dll in a process that
// loads and frees it, and what the SDK does with a UTF-8 path given on a wide command line. It
// loads the DLL only at run time, so that FreeLibrary can unload it.
//
//   windows_probe unload KIND   LoadLibrary, one call of KIND, FreeLibrary, three times; exits 0
//                               when the DLL was unloaded, 1 when it stayed loaded
//   windows_probe log FOLDER    OxSetLogFile(FOLDER) and one log line; exits 0 on success
// Any other exit code is a failure of the probe itself.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvixsdk/orvixsdk.h"
#include "orvixsdk/orvixsdk_legacy.h"

namespace {

constexpr wchar_t kLibrary[] = L"orvixsdk.dll";

// The exports by their (mangled) names; the declarations give their types.
template <class Function>
Function* Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Cameras an application keeps past the DLL's FreeLibrary, as the plugin's handle table does.
std::vector<std::shared_ptr<OxCamera>> held;

// One call of `kind`; false when the DLL lacks the export.
bool Call(HMODULE sdk, const std::wstring& kind) {
  if (kind == L"none") return true;
  if (kind == L"legacy-log") {
    // Starts the legacy log's worker.
    auto* header = Export<decltype(OcGetBootdataHeaderFromFile)>(sdk, "OcGetBootdataHeaderFromFile");
    if (!header) return false;
    unsigned char record[144] = {};
    header(record, "C:\\no such folder\\bootdata.bin");
    return true;
  }
  auto* discover = Export<decltype(OxDiscoverCameraDevices)>(
      sdk, "_Z23OxDiscoverCameraDevicesRSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS5_EE");
  if (!discover) return false;
  std::vector<std::string> names;
  if (kind == L"discover") {
    discover(names);  // Media Foundation's enumeration
    return true;
  }
  if (kind == L"emulated-camera") {
    // An emulated camera, streaming and still held when the DLL is freed.
    auto* initial = Export<decltype(OxInitialCameraDevice)>(sdk, "_Z21OxInitialCameraDevicei");
    auto* open = Export<decltype(OxOpen)>(sdk, "_Z6OxOpenSt10shared_ptrI8OxCameraE");
    auto* start = Export<decltype(OxStartStreaming)>(sdk, "_Z16OxStartStreamingSt10shared_ptrI8OxCameraE");
    if (!initial || !open || !start || discover(names) < 1) return false;
    auto camera = initial(0);
    if (!camera || open(camera) != 0 || start(camera) != 0) return false;
    held.push_back(std::move(camera));
    return true;
  }
  return false;
}

int Unload(const std::wstring& kind) {
  // Through the C runtime, which the SDK reads it from.
  if (kind == L"emulated-camera") _wputenv_s(L"ORVIXSDK_CAMEMU", L"paxi");
  for (int round = 0; round < 3; ++round) {
    const HMODULE sdk = LoadLibraryW(kLibrary);
    if (!sdk || !Call(sdk, kind)) return 3;
    if (!FreeLibrary(sdk)) return 4;
  }
  return GetModuleHandleW(kLibrary) ? 1 : 0;
}

int Log(const std::wstring& folder) {
  const HMODULE sdk = LoadLibraryW(kLibrary);
  auto* setLogFile = Export<decltype(OxSetLogFile)>(
      sdk, "_Z12OxSetLogFileRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
  if (!setLogFile) return 3;
  return setLogFile(Utf8(folder.c_str())) == 0 ? 0 : 5;
}

}  // namespace

int main() {
  // The arguments as the system keeps them, in UTF-16: main's narrow ones are in the ANSI code page.
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count != 3) return 2;
  const std::wstring command = args[1];
  const std::wstring argument = args[2];
  LocalFree(args);
  if (command == L"unload") return Unload(argument);
  if (command == L"log") return Log(argument);
  return 2;
}
