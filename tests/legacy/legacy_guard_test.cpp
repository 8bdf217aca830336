// No exception leaves a legacy function: a failing allocation below one comes back as its failure
// result, logged by the legacy logger.
#include <functional>
#include <string>

#include "counted_allocation.h"
#include "legacy_fixture.h"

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
    counted_allocation::failNext = true;
    const long result = c.call();
    counted_allocation::failNext = false;
    EXPECT_EQ(result, c.failed);
    EXPECT_TRUE(log_.Contains(std::string("[") + c.function + "]"));
    EXPECT_TRUE(log_.Contains("exception std::bad_alloc"));
  }
  // The handle still works afterwards.
  EXPECT_EQ(OcLoadProfileSetting(cam_, "{}"), -1);
  EXPECT_EQ(OcResetUVC(cam_), 0);
}

}  // namespace
