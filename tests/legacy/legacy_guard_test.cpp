// No exception leaves a legacy function: a failing allocation below one comes back as its failure
// result, logged by the legacy logger.
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "legacy_fixture.h"

namespace {

// Armed, the next allocation on this thread fails as an exhausted heap would.
thread_local bool failNextAllocation = false;

}  // namespace

// The replaced allocation functions hand out and take back malloc's blocks; the compiler, which
// sees both sides inlined, would take free() after new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (failNextAllocation) {
    failNextAllocation = false;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
// Both forms of delete, or a sanitizer's own sized delete would free what malloc gave.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using LegacyGuard = LegacyTest;

TEST_F(LegacyGuard, AnExceptionBelowAnEntryPointIsItsFailureResult) {
  // Long enough that the library copies it to the heap.
  const std::string text(64, 'x');
  struct Case {
    const char* function;
    std::function<long()> call;
    long failed;
  };
  const Case cases[] = {
      {"OcCreateOrvixCamDevice", [] { return long{OcCreateOrvixCamDevice() != nullptr}; }, 0},
      {"LoadProfileSetting", [&] { return long{OcLoadProfileSetting(cam_, text.c_str())}; }, -1},
      {"OcSetOSPProfileConfig", [&] { return long{OcSetOSPProfileConfig(cam_, text.c_str())}; }, -1},
  };
  Open(kPaxi);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    failNextAllocation = true;
    const long result = c.call();
    failNextAllocation = false;
    EXPECT_EQ(result, c.failed);
    EXPECT_TRUE(log_.Contains(std::string("[") + c.function + "]"));
    EXPECT_TRUE(log_.Contains("exception std::bad_alloc"));
  }
  // The handle still works afterwards.
  EXPECT_EQ(OcLoadProfileSetting(cam_, "{}"), -1);
  EXPECT_EQ(OcResetUVC(cam_), 0);
}

}  // namespace
