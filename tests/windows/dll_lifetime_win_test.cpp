// orvixsdk.dll loaded and freed at run time after each kind of call: FreeLibrary returns at once
// and the process ends within its time. A DLL that started no thread and no Media Foundation is
// unloaded; one that did stays loaded to the end of the process, as its workers and the system's
// callbacks still run its code, and its static destructors must not join them under the loader
// lock.
#include <gtest/gtest.h>

#include "probe_process.h"

namespace {

TEST(DllLifetime, FreeLibraryNeverWaitsForTheLibrarysThreads) {
  struct Case {
    const wchar_t* kind;
    DWORD exitCode;  // 0 unloaded, 1 kept loaded
  };
  const Case cases[] = {
      {L"none", 0},
      {L"legacy-log", 1},       // the legacy log's worker
      {L"discover", 1},         // Media Foundation started
      {L"emulated-camera", 1},  // the emulator's threads, a camera streaming and still held
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "after " << orvix::Utf8OfPath(c.kind));
    EXPECT_EQ(probe::Run(std::wstring(L"unload ") + c.kind, 20000), c.exitCode);
  }
}

}  // namespace
