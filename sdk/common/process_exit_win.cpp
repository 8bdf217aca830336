#include <windows.h>

#include <atomic>

#include "common/process_exit.h"

namespace {

std::atomic<bool> processEnding{false};
std::atomic<bool> kept{false};

// ntdll's RtlDllShutdownInProgress (Windows 10): true once the process has begun to end, also while
// the DLLs loaded after this one are detached, before this one's own DllMain learns it. Not in the
// SDK headers; looked up while the module loads, as a lookup at the end of the process may wait on
// a loader lock that a thread ended while holding it.
using ShutdownInProgress = BOOLEAN(NTAPI*)();
const ShutdownInProgress shutdownInProgress = [] {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<ShutdownInProgress>(
                     reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlDllShutdownInProgress")))
               : nullptr;
}();

}  // namespace

// The C runtime calls this before it runs the DLL's static destructors. A detach with `reserved`
// set is the end of the process (a FreeLibrary gives null), and the other threads are gone.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) processEnding.store(true);
  return TRUE;
}

namespace orvix {

bool ProcessThreadsEnded() { return processEnding.load() || (shutdownInProgress && shutdownInProgress()); }

void KeepModuleLoaded() {
  if (kept.exchange(true)) return;
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&processEnding), &self);
}

}  // namespace orvix
