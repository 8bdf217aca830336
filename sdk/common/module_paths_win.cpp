#include <windows.h>

#include <string>
#include <vector>

#include "common/module_paths.h"
#include "common/system_error.h"
#include "common/utf8_path.h"

namespace orvix {
namespace {

// GetModuleFileNameW truncates silently: grow the buffer until the name fits.
std::string FileNameOf(HMODULE module) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return Utf8OfPath(std::filesystem::path(std::wstring(buffer.data(), n)));
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ExecutableFolder() {
  const std::string path = FileNameOf(nullptr);
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? "" : path.substr(0, separator);
}

std::string ModulePathOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return "";
  }
  return FileNameOf(module);
}

std::optional<std::string> EnvironmentText(const char* name) {
  const std::wstring wideName = PathOf(name).wstring();
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // The size it needs, terminator included, when the value does not fit.
    if (n < buffer.size()) return Utf8OfPath(std::filesystem::path(std::wstring(buffer.data(), n)));
    buffer.resize(n);
  }
}

void* LoadModule(const std::string& path, std::string& problem) {
  HMODULE module = LoadLibraryExW(PathOf(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) problem = path + ": LoadLibrary failed: " + SystemErrorText(GetLastError());
  return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace orvix
