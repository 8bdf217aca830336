// Standard UVC controls: byte sizes, signedness, ranges, and the manual/automatic interplay.
#include <gtest/gtest.h>

#include "camemu/inspector.h"
#include "device_requests.h"

namespace camemu::test {
namespace {

using namespace uvc;

// Decodes little-endian bytes; for signed values whose last byte has its top bit set, every bit
// above the data is filled with ones, so {0xC0, 0xFF} gives -64. Signed decoding needs at least
// one byte.
int64_t Le(const std::vector<uint8_t>& b, bool isSigned) {
  uint64_t v = 0;
  for (size_t i = 0; i < b.size(); ++i) v |= uint64_t{b[i]} << (8 * i);
  if (isSigned && (b.back() & 0x80)) v |= ~uint64_t{0} << (8 * b.size());
  return static_cast<int64_t>(v);
}

// Keeps the low size bytes of v, least significant first; negatives come out in two's complement,
// so ToLe(-3600, 4) is F0 F1 FF FF.
std::vector<uint8_t> ToLe(int64_t v, size_t size) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}

class UvcControlsTest : public ::testing::Test {
 protected:
  Status Request(uint8_t request, uint8_t unit, uint8_t selector, std::vector<uint8_t>& data) {
    return camera->ControlRequest(request, unit, selector, data);
  }
  // Any status other than Ok becomes nullopt, which tests compare against to expect a stall.
  std::optional<int64_t> Get(uint8_t request, uint8_t unit, uint8_t selector, size_t size,
                             bool isSigned) {
    std::vector<uint8_t> b(size);
    if (Request(request, unit, selector, b) != Status::Ok) return std::nullopt;
    return Le(b, isSigned);
  }
  // Encodes value in size bytes and sends it as SET_CUR.
  Status Set(uint8_t unit, uint8_t selector, int64_t value, size_t size) {
    std::vector<uint8_t> b = ToLe(value, size);
    return Request(kSetCur, unit, selector, b);
  }

  // Each test starts from a fresh uvc preset camera.
  std::shared_ptr<Camera> camera = Preset("uvc");
};

TEST_F(UvcControlsTest, RangesSizesAndSignedness) {
  struct Case {
    uint8_t unit, selector;
    size_t size;
    bool isSigned;
    int64_t min, max, res, def;
  };
  const Case cases[] = {
      {kProcessingUnitId, kPuBacklightCompensation, 2, false, 0, 2, 1, 1},
      {kProcessingUnitId, kPuBrightness, 2, true, -64, 64, 1, 0},
      {kProcessingUnitId, kPuContrast, 2, false, 0, 100, 1, 50},
      {kProcessingUnitId, kPuGain, 2, false, 0, 100, 1, 0},
      {kProcessingUnitId, kPuPowerLineFrequency, 1, false, 0, 2, 1, 1},
      {kProcessingUnitId, kPuHue, 2, true, -18000, 18000, 100, 0},
      {kProcessingUnitId, kPuSaturation, 2, false, 0, 128, 1, 64},
      {kProcessingUnitId, kPuSharpness, 2, false, 0, 100, 1, 50},
      {kProcessingUnitId, kPuGamma, 2, false, 100, 500, 1, 220},
      {kProcessingUnitId, kPuWhiteBalanceTemperature, 2, false, 2800, 6500, 10, 4600},
      {kCameraTerminalId, kCtExposureTimeAbsolute, 4, false, 1, 10000, 1, 333},
      {kCameraTerminalId, kCtFocusAbsolute, 2, false, 0, 1023, 1, 0},
      {kCameraTerminalId, kCtIrisAbsolute, 2, false, 100, 1600, 10, 200},
      {kCameraTerminalId, kCtZoomAbsolute, 2, false, 100, 500, 1, 100},
      {kCameraTerminalId, kCtRollAbsolute, 2, true, -180, 180, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unit " << int(c.unit) << " selector " << int(c.selector));
    // These start out held by their automatic modes, see below; an automatic mode may move
    // them and its own run by a mode (auto-update controls).
    bool heldByAuto = c.unit == kProcessingUnitId ? c.selector == kPuWhiteBalanceTemperature
                                                  : c.selector == kCtExposureTimeAbsolute ||
                                                        c.selector == kCtFocusAbsolute;
    // The unit is checked before the selector because each unit numbers its selectors separately;
    // hue and iris may be moved by an automatic mode without being held by one.
    bool autoUpdate = heldByAuto || (c.unit == kProcessingUnitId ? c.selector == kPuHue
                                                                 : c.selector == kCtIrisAbsolute);
    // GET_LEN is read as two bytes, whatever the control's own size.
    EXPECT_EQ(Get(kGetLen, c.unit, c.selector, 2, false), static_cast<int64_t>(c.size));
    // The expected GET_INFO byte: get and set always, plus the disabled-by-auto bit for held
    // controls and the auto-update bit for any control an automatic mode may move.
    EXPECT_EQ(Get(kGetInfo, c.unit, c.selector, 1, false),
              kInfoGet | kInfoSet | (heldByAuto ? kInfoDisabledByAuto : 0) |
                  (autoUpdate ? kInfoAutoUpdate : 0));
    EXPECT_EQ(Get(kGetMin, c.unit, c.selector, c.size, c.isSigned), c.min);
    EXPECT_EQ(Get(kGetMax, c.unit, c.selector, c.size, c.isSigned), c.max);
    EXPECT_EQ(Get(kGetRes, c.unit, c.selector, c.size, c.isSigned), c.res);
    EXPECT_EQ(Get(kGetDef, c.unit, c.selector, c.size, c.isSigned), c.def);
    EXPECT_EQ(Get(kGetCur, c.unit, c.selector, c.size, c.isSigned), c.def);
    // A GET_CUR one byte longer than the control is refused.
    EXPECT_EQ(Get(kGetCur, c.unit, c.selector, c.size + 1, c.isSigned), std::nullopt);
    // Limits are inclusive; a stalled set leaves the value alone.
    if (heldByAuto) continue;
    EXPECT_EQ(Set(c.unit, c.selector, c.max, c.size), Status::Ok);
    EXPECT_EQ(Set(c.unit, c.selector, c.min, c.size), Status::Ok);
    EXPECT_EQ(Set(c.unit, c.selector, c.max + 1, c.size), Status::Stall);
    EXPECT_EQ(Set(c.unit, c.selector, c.min - 1, c.size), Status::Stall);
    // The two out-of-range sets stalled, so the value is still the min written last; for
    // brightness, 65 and -65 were the ones refused.
    EXPECT_EQ(Get(kGetCur, c.unit, c.selector, c.size, c.isSigned), c.min);
  }
}

TEST_F(UvcControlsTest, ManualValuesStallWhileTheirAutomaticModeIsOn) {
  const uint8_t pu = kProcessingUnitId, ct = kCameraTerminalId;
  // White balance temperature begins under its automatic mode, so a manual value stalls until that
  // mode is set to 0.
  EXPECT_EQ(Set(pu, kPuWhiteBalanceTemperature, 5000, 2), Status::Stall);
  EXPECT_EQ(Get(kGetInfo, pu, kPuWhiteBalanceTemperature, 1, false),
            kInfoGet | kInfoSet | kInfoDisabledByAuto | kInfoAutoUpdate);
  ASSERT_EQ(Set(pu, kPuWhiteBalanceTemperatureAuto, 0, 1), Status::Ok);
  // With automatic white balance off, the manual set holds and reads back.
  EXPECT_EQ(Set(pu, kPuWhiteBalanceTemperature, 5000, 2), Status::Ok);
  EXPECT_EQ(Get(kGetCur, pu, kPuWhiteBalanceTemperature, 2, false), 5000);

  // Aperture priority runs the exposure time, not the iris.
  EXPECT_EQ(Get(kGetCur, ct, kCtAeMode, 1, false), kAeAperturePriority);
  // Hence exposure time stalls here while the iris accepts 400.
  EXPECT_EQ(Set(ct, kCtExposureTimeAbsolute, 100, 4), Status::Stall);
  EXPECT_EQ(Set(ct, kCtIrisAbsolute, 400, 2), Status::Ok);
  // Switching AE to manual is what lets exposure time be set.
  ASSERT_EQ(Set(ct, kCtAeMode, kAeManual, 1), Status::Ok);
  EXPECT_EQ(Set(ct, kCtExposureTimeAbsolute, 100, 4), Status::Ok);

  ASSERT_EQ(Set(ct, kCtFocusAuto, 1, 1), Status::Ok);
  // Turning automatic focus on takes focus absolute back out of the host's hands.
  EXPECT_EQ(Set(ct, kCtFocusAbsolute, 10, 2), Status::Stall);
}

// The camera reports what its automatic modes do: the GET_INFO of each control a mode takes or
// releases, and the value a mode moves, oldest first and each once; nothing for what the host
// set itself.
TEST_F(UvcControlsTest, AutomaticModesReportTheirChanges) {
  const uint8_t pu = kProcessingUnitId, ct = kCameraTerminalId;
  const uint8_t heldInfo = kInfoGet | kInfoSet | kInfoAutoUpdate | kInfoDisabledByAuto;
  const uint8_t freeInfo = kInfoGet | kInfoSet | kInfoAutoUpdate;
  ASSERT_EQ(Set(pu, kPuWhiteBalanceTemperatureAuto, 0, 1), Status::Ok);
  ASSERT_EQ(Set(pu, kPuWhiteBalanceTemperature, 3000, 2), Status::Ok);
  ASSERT_EQ(Set(pu, kPuWhiteBalanceTemperatureAuto, 1, 1), Status::Ok);
  ASSERT_EQ(Set(pu, kPuWhiteBalanceTemperatureAuto, 1, 1), Status::Ok);  // no change: no report
  // Aperture priority to manual frees the exposure time; the iris stays manual.
  ASSERT_EQ(Set(ct, kCtAeMode, kAeManual, 1), Status::Ok);
  ASSERT_EQ(Set(pu, kPuBrightness, 10, 2), Status::Ok);

  // Trace: auto off frees the temperature (info report), the host's 3000 is silent, auto on takes
  // it back (info) and moves it to 4600 (value); AE manual frees exposure time, while the iris,
  // already free, and the brightness set stay silent.
  const ControlChange expected[] = {
      {pu, kPuWhiteBalanceTemperature, kChangeInfo, {freeInfo}},
      {pu, kPuWhiteBalanceTemperature, kChangeInfo, {heldInfo}},
      {pu, kPuWhiteBalanceTemperature, kChangeValue, ToLe(4600, 2)},  // settled where it started
      {ct, kCtExposureTimeAbsolute, kChangeInfo, {freeInfo}},
  };
  // Each expected change must be there, in this order.
  for (const ControlChange& e : expected) {
    auto change = camera->TakeControlChange();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->unitId, e.unitId);
    EXPECT_EQ(change->selector, e.selector);
    EXPECT_EQ(change->attribute, e.attribute);
    EXPECT_EQ(change->value, e.value);
  }
  // After the four reports the queue must be empty.
  EXPECT_FALSE(camera->TakeControlChange());
  EXPECT_EQ(Get(kGetCur, pu, kPuWhiteBalanceTemperature, 2, false), 4600);

  // A host that reads no status keeps the camera's newest changes only.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Set(pu, kPuHueAuto, i % 2, 1), Status::Ok);
  // The 40 toggles produce at least 32 reports, and the camera keeps 32 at most.
  int kept = 0;
  while (camera->TakeControlChange()) ++kept;
  EXPECT_EQ(kept, 32);
}

TEST_F(UvcControlsTest, AeModeIsABitmapOfSupportedModes) {
  const uint8_t ct = kCameraTerminalId;
  // For AE mode, GET_RES returns the bitmap of supported modes, and GET_MIN and GET_MAX stall.
  EXPECT_EQ(Get(kGetRes, ct, kCtAeMode, 1, false), kAeManual | kAeAperturePriority);
  EXPECT_EQ(Get(kGetMin, ct, kCtAeMode, 1, false), std::nullopt);
  EXPECT_EQ(Get(kGetMax, ct, kCtAeMode, 1, false), std::nullopt);
  EXPECT_EQ(Set(ct, kCtAeMode, kAeAuto, 1), Status::Stall);  // not supported
  // A set must name exactly one supported mode: two bits together or no bit at all stall.
  EXPECT_EQ(Set(ct, kCtAeMode, kAeManual | kAeAperturePriority, 1), Status::Stall);
  EXPECT_EQ(Set(ct, kCtAeMode, 0, 1), Status::Stall);
  EXPECT_EQ(Set(ct, kCtAeMode, kAeManual, 1), Status::Ok);
}

TEST_F(UvcControlsTest, PanTiltCarriesTwoSignedValues) {
  // Eight bytes: signed pan in the first four, signed tilt in the last four.
  std::vector<uint8_t> b = ToLe(-3600, 4);
  auto tilt = ToLe(7200, 4);
  b.insert(b.end(), tilt.begin(), tilt.end());
  ASSERT_EQ(Request(kSetCur, kCameraTerminalId, kCtPanTiltAbsolute, b), Status::Ok);
  std::vector<uint8_t> cur(8);
  ASSERT_EQ(Request(kGetCur, kCameraTerminalId, kCtPanTiltAbsolute, cur), Status::Ok);
  EXPECT_EQ(cur, b);
  // A tilt of 651600 stalls the whole request even though the pan is unchanged.
  auto tooFar = ToLe(648000 + 3600, 4);
  std::copy(tooFar.begin(), tooFar.end(), b.begin() + 4);
  EXPECT_EQ(Request(kSetCur, kCameraTerminalId, kCtPanTiltAbsolute, b), Status::Stall);
  std::vector<uint8_t> min(8);
  ASSERT_EQ(Request(kGetMin, kCameraTerminalId, kCtPanTiltAbsolute, min), Status::Ok);
  // Only the tilt half of GET_MIN is decoded.
  EXPECT_EQ(Le({min.begin() + 4, min.end()}, true), -648000);
}

TEST_F(UvcControlsTest, ControlsOutsideThePresetsSubsetStall) {
  auto paxs = Preset("paxs");
  std::vector<uint8_t> b(2);
  // paxs carries hue but not focus absolute.
  EXPECT_EQ(paxs->ControlRequest(kGetCur, kCameraTerminalId, kCtFocusAbsolute, b), Status::Stall);
  EXPECT_EQ(paxs->ControlRequest(kGetCur, kProcessingUnitId, kPuHue, b), Status::Ok);
  // Selector 1 of the output terminal stalls, and so does request code 0x99 on brightness.
  EXPECT_EQ(camera->ControlRequest(kGetCur, kOutputTerminalId, 1, b), Status::Stall);
  EXPECT_EQ(camera->ControlRequest(0x99, kProcessingUnitId, kPuBrightness, b), Status::Stall);
}

TEST_F(UvcControlsTest, NthStandardControlTransferFails) {
  // nth 1 fails only the first standard control transfer; the retry reads the default 0, and both
  // transfers are counted.
  camera->Inspect().FailTransfer({{TransferKind::StandardControl, 0}, 1});
  EXPECT_EQ(Get(kGetCur, kProcessingUnitId, kPuBrightness, 2, true), std::nullopt);
  EXPECT_EQ(Get(kGetCur, kProcessingUnitId, kPuBrightness, 2, true), 0);
  EXPECT_EQ(camera->Inspect().TransferCount({TransferKind::StandardControl, 0}), 2u);
}

}  // namespace
}  // namespace camemu::test
