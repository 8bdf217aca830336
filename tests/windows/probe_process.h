// Starts windows_probe.exe (beside the test program) and waits for it within a time limit.
#pragma once

#include <windows.h>

#include <string>

#include "common/module_paths.h"
#include "common/utf8_path.h"

namespace probe {

inline constexpr DWORD kTimedOut = 0xFFFFFFFF;

// The probe's exit code, or kTimedOut after `limitMs` (the probe is then ended).
inline DWORD Run(const std::wstring& arguments, DWORD limitMs) {
  const std::wstring program = orvix::PathOf(orvix::ExecutableFolder()).wstring() + L"\\windows_probe.exe";
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return GetLastError() | 0x80000000u;
  }
  CloseHandle(process.hThread);
  DWORD code = kTimedOut;
  if (WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, kTimedOut);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace probe
