// The system calls of the hub walk: the host controllers' device paths, opening a controller or a
// hub, and their I/O controls. The system's own by default; a test gives a topology of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class UsbHubIo {
 public:
  virtual ~UsbHubIo() = default;
  static UsbHubIo& System();

  virtual std::vector<std::wstring> HostControllers();
  // A handle for I/O controls, or INVALID_HANDLE_VALUE.
  virtual HANDLE Open(const std::wstring& path);
  virtual void Close(HANDLE handle);
  virtual bool Control(HANDLE device, DWORD code, void* in, DWORD inBytes, void* out, DWORD outBytes, DWORD* got);
};
