/*
 * Tests the exported camera functions of the public SDK header against empty handles, cameras of
 * the wrong class and cameras whose operations fail or throw. Fake cameras derive from
 * OxOrvixCamera and answer header and register queries from memory. Each check pairs a return code
 * with the log line that the function must or must not write, as captured by LogCapture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "camera/ox_orvix_camera.h"
#include "log_capture.h"
#include "orvixsdk/orvixsdk.h"

namespace {

using Handle = std::shared_ptr<OxCamera>;

// One export under test: its name as it must appear in the log, a wrapper giving it a common
// int(Handle) shape, and the code it must return for an empty handle.
struct EmptyHandleCase {
  const char* name;
  std::function<int(Handle)> call;
  int expected;
};

std::vector<EmptyHandleCase> CameraExports() {
  // The out-parameters are function-local statics because the lambdas capture nothing. Their
  // contents are never checked.
  static std::string text;
  static long l;
  static int i;
  static uint8_t u8;
  static uint16_t u16;
  static uint32_t u32;
  static float f;
  static std::vector<OxFormat> formats;
  static std::unique_ptr<OxHeaderV2> v2;
  static std::unique_ptr<OxHeaderV3> v3;
  static OX_USB_DEVICE_SPEED speed;
  static OX_MCU_TYPE mcu;
  static OX_OSP_PROFILE_FLAG flag;
  static uint8_t data[4];
  return {
      {"OxOpen", [](Handle c) { return OxOpen(c); }, -1},
      {"OxClose", [](Handle c) { return OxClose(c); }, -1},
      {"OxGetFormatList", [](Handle c) { return OxGetFormatList(c, formats); }, -1},
      {"OxSetFormat", [](Handle c) { return OxSetFormat(c, {}); }, -1},
      {"OxStartStreaming", [](Handle c) { return OxStartStreaming(c); }, -1},
      {"OxStopStreaming", [](Handle c) { return OxStopStreaming(c); }, -1},
      {"OxGetImage", [](Handle c) { return static_cast<int>(OxGetImage(c, data, &i, 10)); }, -3},
      {"OxGetImageFd", [](Handle c) { return static_cast<int>(OxGetImageFd(c, &i, 10)); }, -3},
      {"OxReleaseImageFd", [](Handle c) { return OxReleaseImageFd(c, 3); }, -1},
      {"OxGetHardwareID", [](Handle c) { return OxGetHardwareID(c, text); }, -1},
      {"OxGetUSBDeviceSpeed", [](Handle c) { return OxGetUSBDeviceSpeed(c, speed); }, -1},
      {"OxGetUVCImageProcessing", [](Handle c) { return OxGetUVCImageProcessing(c, OX_UVC_GAIN, l, i); }, -1},
      {"OxSetUVCImageProcessing", [](Handle c) { return OxSetUVCImageProcessing(c, OX_UVC_GAIN, 1, 0); }, -1},
      {"OxGetUSBFirmwareVersion", [](Handle c) { return OxGetUSBFirmwareVersion(c, text); }, -1},
      {"OxGotoFX3ProgramMode", [](Handle c) { return OxGotoFX3ProgramMode(c); }, -1},
      {"OxResetUVC", [](Handle c) { return OxResetUVC(c); }, -1},
      {"OxGetISPImageProcessing", [](Handle c) { return OxGetISPImageProcessing(c, OX_ISP_GAIN, i, i); }, -1},
      {"OxSetISPImageProcessingDefault", [](Handle c) { return OxSetISPImageProcessingDefault(c); }, -1},
      {"OxGetCurrentGain", [](Handle c) { return OxGetCurrentGain(c, u8); }, -1},
      {"OxGetCurrentExposure", [](Handle c) { return OxGetCurrentExposure(c, u32); }, -1},
      {"OxGetThroughPut", [](Handle c) { return OxGetThroughPut(c, u16); }, -1},
      {"OxGetTimestamp", [](Handle c) { return OxGetTimestamp(c, f); }, -1},
      {"OxGetMCUType", [](Handle c) { return OxGetMCUType(c, mcu); }, -1},
      {"OxGenericI2CRead", [](Handle c) { return OxGenericI2CRead(c, 0x54, 2, 0, 1, data); }, -1},
      {"OxAP1302SensorRegisterRead", [](Handle c) { return OxAP1302SensorRegisterRead(c, 0x20, 0x3000, u16); }, -1},
      {"OxGetOSPProfileFlag", [](Handle c) { return OxGetOSPProfileFlag(c, flag); }, -1},
      {"OxResetOSPProfileConfig", [](Handle c) { return OxResetOSPProfileConfig(c); }, -1},
      {"OxExportSensorConfig", [](Handle c) { return OxExportSensorConfig(c, "x.bin"); }, -1},
      {"OxGetHeaderVersion", [](Handle c) { return OxGetHeaderVersion(c); }, -1},
      {"OxGetBootdataHeaderV2", [](Handle c) { return OxGetBootdataHeaderV2(c, v2); }, -1},
      {"OxGetBootdataHeaderV3", [](Handle c) { return OxGetBootdataHeaderV3(c, v3); }, -1},
      {"OxGetSensorFirmwareVersion", [](Handle c) { return OxGetSensorFirmwareVersion(c, text); }, -1},
      {"OxCheckProduct", [](Handle c) { return OxCheckProduct(c, text, text); }, -1},
      {"OxUpgradeSensorFW", [](Handle c) { return OxUpgradeSensorFW(c, "fw.bin", nullptr); }, -1},
  };
}

// A fresh capture per export keeps one function's log line from satisfying the check of another.
TEST(EntryApi, EmptyHandleIsRefusedWithTheFunctionsName) {
  for (const auto& c : CameraExports()) {
    LogCapture log;
    EXPECT_EQ(c.call(nullptr), c.expected) << c.name;
    EXPECT_TRUE(log.Contains(std::string(c.name) + ": Invalid Camera Pointer")) << c.name;
  }
}

// These four queries return -1 for an empty handle but, unlike the exports above, write no log
// line.
TEST(EntryApi, InformationQueriesRefuseEmptyHandlesSilently) {
  LogCapture log;
  std::string text;
  OX_CAMERA_PRODUCT_TYPE product;
  EXPECT_EQ(OxGetDeviceName(nullptr, text), -1);
  EXPECT_EQ(OxGetDevicePath(nullptr, text), -1);
  EXPECT_EQ(OxGetDeviceProductType(nullptr, product), -1);
  EXPECT_EQ(OxIsOrvixCamera(nullptr), -1);
  EXPECT_TRUE(log.Empty());
}

// Builds a device record whose name and display name are the same, with a fixed path and a fixed
// hardware id that OxGetHardwareID later reads back.
CameraDeviceInfo Record(const char* name, OX_CAMERA_PRODUCT_TYPE product) {
  CameraDeviceInfo info;
  info.name = info.displayName = name;
  info.productType = product;
  info.path = "test:0";
  info.hardwareId = "vid_0000&pid_0000";
  return info;
}

// An own-family camera whose header answers from memory.
class FakeOrvixCamera : public OxOrvixCamera {
 public:
  // A negative headerVersion makes the header version read fail. Any other value is reported as
  // the byte it casts to.
  explicit FakeOrvixCamera(int headerVersion)
      : OxOrvixCamera(Record("Fake PAXI", OX_PRODUCT_OCI), nullptr, 0x3D, 0x54), headerVersion_(headerVersion) {}
  orvix::Status GetHeaderVersion(uint8_t& version) override {
    if (headerVersion_ < 0) return orvix::Status::kFailed;
    version = static_cast<uint8_t>(headerVersion_);
    return orvix::Status::kOk;
  }
  // Writes through header, so the caller must already have allocated it. These values come out as
  // "01.02.03".
  orvix::Status GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) override {
    header->productVersion = 1;
    header->lensVersion = 2;
    header->contentVersion = 3;
    return orvix::Status::kOk;
  }
  orvix::Status GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) override {
    header->rmFwVersion[0] = 24;
    header->rmFwVersion[1] = 7;
    header->vendorFwVersion = 1;
    header->customNumber = 123;
    return orvix::Status::kOk;
  }
  uint8_t GetISPDeviceAddress() override { return 0x3D; }
  uint16_t GetWidthRegister() override { return 0; }
  uint16_t GetHeightRegister() override { return 0; }
  uint16_t GetFormatRegister() override { return 0; }

 private:
  int headerVersion_;
};

// A generic UVC camera is refused with "<name>: Cannot Support this Function: <function>" for
// vendor features, while common queries such as the hardware id still work.
TEST(EntryApi, FeaturesNeedTheRightClass) {
  const Handle generic = std::make_shared<OxGenericCamera>(Record("Plain Cam", OX_PRODUCT_GENERIC_UVC), nullptr);
  OX_MCU_TYPE mcu;
  std::string text;
  {
    LogCapture log;
    EXPECT_EQ(OxGetMCUType(generic, mcu), -1);
    EXPECT_TRUE(log.Contains("Plain Cam: Cannot Support this Function: OxGetMCUType"));
  }
  {
    LogCapture log;
    EXPECT_EQ(OxGetUSBFirmwareVersion(generic, text), -1);
    EXPECT_TRUE(log.Contains("Plain Cam: Cannot Support this Function: OxGetUSBFirmwareVersion"));
  }
  EXPECT_EQ(OxGetHardwareID(generic, text), 0);
  EXPECT_EQ(text, "vid_0000&pid_0000");
  EXPECT_EQ(OxIsOrvixCamera(generic), -1);

  const Handle own = std::make_shared<FakeOrvixCamera>(3);
  EXPECT_EQ(OxIsOrvixCamera(own), 0);
  LogCapture log;
  EXPECT_EQ(OxGetMCUType(own, mcu), -1);  // reaches the feature, which this class leaves unsupported
  EXPECT_FALSE(log.Contains("Cannot Support"));
  int fd = 0;
  // On this fake camera a capture with a zero timeout fails with OX_CAPTURE_FAILED, and releasing
  // the descriptor it left untouched fails too.
  EXPECT_EQ(OxGetImageFd(own, &fd, 0), OX_CAPTURE_FAILED);
  EXPECT_EQ(OxReleaseImageFd(own, fd), -1);
}

TEST(EntryApi, SensorFirmwareVersionFromEitherHeader) {
  struct Case {
    int headerVersion;
    const char* expected;
  };
  // A header whose version cannot be read gives no version: a failure, the text left as it was.
  for (const Case& c : {Case{3, "24.07.01.123"}, Case{2, "01.02.03"}, Case{-1, "unchanged"}, Case{4, "unchanged"}}) {
    std::string version = "unchanged";
    // Header version 4 is neither 2 nor 3: the call still returns 0 but writes nothing.
    EXPECT_EQ(OxGetSensorFirmwareVersion(std::make_shared<FakeOrvixCamera>(c.headerVersion), version),
              c.headerVersion < 0 ? -1 : 0);
    EXPECT_EQ(version, c.expected) << c.headerVersion;
  }
}

// A camera whose operations throw, as a failing allocation or a faulty backend would.
class ThrowingCamera : public FakeOrvixCamera {
 public:
  ThrowingCamera() : FakeOrvixCamera(3) {}
  // The three overrides throw a std::bad_alloc, a std::runtime_error with a message and a plain
  // int, which is not a standard exception.
  int Open() override { throw std::bad_alloc(); }
  orvix::Status GetHeaderVersion(uint8_t&) override { throw std::runtime_error("device gone"); }
  orvix::Status GetMaxFPS(uint8_t&) override { throw 42; }
};

// Every exception becomes -1 and the log line "<function>: Unexpected error: <what>". An exception
// not derived from std::exception is logged as "unknown exception".
TEST(EntryApi, NoExceptionLeavesAPublicFunction) {
  const Handle camera = std::make_shared<ThrowingCamera>();
  LogCapture log;
  EXPECT_EQ(OxOpen(camera), -1);
  EXPECT_TRUE(log.Contains("OxOpen: Unexpected error: std::bad_alloc"));
  EXPECT_EQ(OxGetHeaderVersion(camera), -1);
  EXPECT_TRUE(log.Contains("OxGetHeaderVersion: Unexpected error: device gone"));
  uint8_t fps = 0;
  EXPECT_EQ(OxGetMaxFPS(camera, fps), -1);
  EXPECT_TRUE(log.Contains("OxGetMaxFPS: Unexpected error: unknown exception"));
  // A failed header read inside a composite function fails it.
  std::string version = "unchanged";
  EXPECT_EQ(OxGetSensorFirmwareVersion(camera, version), -1);
  EXPECT_EQ(version, "unchanged");
}

// The range call reports min, max, step and default for each property. For example, gamma gives 4
// to 79 with default 22, and backlight compensation gives -150 to 150 with default 10.
TEST(EntryApi, IspPropertyLayerScalesAndReportsRanges) {
  const Handle own = std::make_shared<FakeOrvixCamera>(3);
  struct Case {
    OX_ISP_IMAGE_PROPERTIES prop;
    int min, max, step, def;
  };
  for (const Case& c : {Case{OX_ISP_GAMMA, 4, 79, 1, 22}, Case{OX_ISP_BACKLIGHT_COMPENSATION, -150, 150, 1, 10},
                        Case{OX_ISP_EXPOSURE_MAX_TIME, 1, 1000000, 1, 66666}, Case{OX_ISP_FLIP, 0, 3, 1, 0}}) {
    int min, max, step, def;
    ASSERT_EQ(OxGetISPImageProcessingRange(own, c.prop, min, max, step, def), 0);
    EXPECT_EQ(std::vector<int>({min, max, step, def}), std::vector<int>({c.min, c.max, c.step, c.def})) << c.prop;
  }
  LogCapture log;
  int value = 0, flag = 0;
  // Property 25 is refused with -1 and logged by its numeric id.
  EXPECT_EQ(OxGetISPImageProcessing(own, static_cast<OX_ISP_IMAGE_PROPERTIES>(25), value, flag), -1);
  EXPECT_TRUE(log.Contains("GetISPImageProcessing failed: PropID: 25"));
  EXPECT_EQ(OxSetISPImageProcessingDefault(own), 0);  // every write refused, still 0
  EXPECT_TRUE(log.Contains("SetISPImageProcessingDefault failed: PropID: 21"));
}

}  // namespace
