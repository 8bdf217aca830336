#include <windows.h>

#include <atomic>

#include "common/process_exit.h"

namespace {

std::atomic<bool> processEnding{false};

}  // namespace

// The C runtime calls this before it runs the DLL's static destructors. A detach with `reserved`
// set is the end of the process (a FreeLibrary gives null), and the other threads are gone.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) processEnding.store(true);
  return TRUE;
}

namespace orvix {

bool ProcessThreadsEnded() { return processEnding.load(); }

}  // namespace orvix
