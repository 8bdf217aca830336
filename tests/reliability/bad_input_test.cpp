// The public API called with what a careless or hostile caller passes: empty handles, null
// pointers, enum values outside their types, sizes of 0, negative and INT_MAX, buffers smaller than
// a frame. Every row is one call and the answer the API documents for it: the result, and the
// message logged (or that nothing is).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulated_cameras.h"
#include "log_capture.h"

namespace {

using Handle = std::shared_ptr<OxCamera>;

// What the rows call with: the cameras, and a PAXI camera streaming its first format.
struct Subject {
  Handle none;
  Handle paxi;
  Handle uvc;
  OxFormat format;
  std::vector<uint8_t> frame;  // room for one frame of `format`
};

struct BadInput {
  const char* call;
  std::function<int(Subject&)> run;
  int result;
  const char* message;  // nullptr: nothing is logged
};

template <class Enum>
Enum Outside(int value) {
  return static_cast<Enum>(value);
}

int Image(Subject& s, uint8_t* buffer, int size) {
  return OxGetImage(s.paxi, buffer, &size, 1000);
}

const std::vector<BadInput>& Rows() {
  static const std::vector<BadInput> rows = {
      // Empty handles: every camera function refuses them before anything else.
      {"OxOpen(empty)", [](Subject& s) { return OxOpen(s.none); }, -1, "OxOpen: Invalid Camera Pointer"},
      {"OxClose(empty)", [](Subject& s) { return OxClose(s.none); }, -1, "OxClose: Invalid Camera Pointer"},
      {"OxGetImage(empty)",
       [](Subject& s) {
         int size = static_cast<int>(s.frame.size());
         return static_cast<int>(OxGetImage(s.none, s.frame.data(), &size, 10));
       },
       OX_CAPTURE_FAILED, "OxGetImage: Invalid Camera Pointer"},
      {"OxGetImageFd(empty)",
       [](Subject& s) {
         int fd = -1;
         return static_cast<int>(OxGetImageFd(s.none, &fd, 10));
       },
       OX_CAPTURE_FAILED, "OxGetImageFd: Invalid Camera Pointer"},
      {"OxGetDeviceName(empty)",
       [](Subject& s) {
         std::string name;
         return OxGetDeviceName(s.none, name);
       },
       -1, nullptr},
      {"OxIsOrvixCamera(empty)", [](Subject& s) { return OxIsOrvixCamera(s.none); }, -1, nullptr},
      {"OxGetMCUType(empty)",
       [](Subject& s) {
         OX_MCU_TYPE type{};
         return OxGetMCUType(s.none, type);
       },
       -1, "OxGetMCUType: Invalid Camera Pointer"},
      {"OxGetUVCImageProcessing(empty)",
       [](Subject& s) {
         long value = 0;
         int flag = 0;
         return OxGetUVCImageProcessing(s.none, OX_UVC_BRIGHTNESS, value, flag);
       },
       -1, "OxGetUVCImageProcessing: Invalid Camera Pointer"},
      {"OxResetOSPProfileConfig(empty)", [](Subject& s) { return OxResetOSPProfileConfig(s.none); }, -1,
       "OxResetOSPProfileConfig: Invalid Camera Pointer"},
      {"OxGetSensorFirmwareVersion(empty)",
       [](Subject& s) {
         std::string version;
         return OxGetSensorFirmwareVersion(s.none, version);
       },
       -1, "OxGetSensorFirmwareVersion: Invalid Camera Pointer"},
      {"OxGetHeaderVersion(empty)", [](Subject& s) { return OxGetHeaderVersion(s.none); }, -1,
       "OxGetHeaderVersion: Invalid Camera Pointer"},
      {"OxUpgradeSensorFW(empty)", [](Subject& s) { return OxUpgradeSensorFW(s.none, "x.bin", {}); }, -1,
       "OxUpgradeSensorFW: Invalid Camera Pointer"},
      {"OxReturnImage(empty)", [](Subject& s) { return OxReturnImage(s.none, OxBorrowedFrame{}); }, -1,
       "OxReturnImage: Invalid Camera Pointer"},
      {"OxBorrowImage(empty)",
       [](Subject& s) {
         OxBorrowedFrame frame;
         return static_cast<int>(OxBorrowImage(s.none, frame, 10, 10));
       },
       OX_CAPTURE_FAILED, "OxBorrowImage: Invalid Camera Pointer"},

      // Features a camera's class does not have.
      {"OxGetUSBFirmwareVersion(uvc)",
       [](Subject& s) {
         std::string version;
         return OxGetUSBFirmwareVersion(s.uvc, version);
       },
       -1, "Cannot Support this Function: OxGetUSBFirmwareVersion"},

      // Null pointers.
      {"OxGetImage(null buffer)", [](Subject& s) { return Image(s, nullptr, static_cast<int>(s.frame.size())); },
       OX_CAPTURE_FAILED, "GetImage FAILED, buffer is NULL"},
      {"OxGetImage(null size)",
       [](Subject& s) { return static_cast<int>(OxGetImage(s.paxi, s.frame.data(), nullptr, 1000)); },
       OX_CAPTURE_SUCCESS, nullptr},  // no capacity given: the buffer holds the largest frame
      // Frame descriptors are a feature no camera class here implements: refused without a word.
      {"OxGetImageFd(null fd)", [](Subject& s) { return static_cast<int>(OxGetImageFd(s.paxi, nullptr, 1000)); },
       OX_CAPTURE_FAILED, nullptr},
      {"OxGenericI2CRead(null data)", [](Subject& s) { return OxGenericI2CRead(s.paxi, 0x54, 2, 0, 4, nullptr); },
       -1, nullptr},
      {"OxGenericI2CWrite(null data)", [](Subject& s) { return OxGenericI2CWrite(s.paxi, 0x54, 2, 0, 4, nullptr); },
       -1, nullptr},
      {"OxGetBootdataHeaderV3(null record)",
       [](Subject& s) {
         std::unique_ptr<OxHeaderV3> header;
         return OxGetBootdataHeaderV3(s.paxi, header);
       },
       -1, nullptr},

      // Enumerations outside their types.
      {"OxGetISPImageProcessing(prop 99)",
       [](Subject& s) {
         int value = 0;
         int flag = 0;
         return OxGetISPImageProcessing(s.paxi, Outside<OX_ISP_IMAGE_PROPERTIES>(99), value, flag);
       },
       -1, "PropID: 99"},
      {"OxSetISPImageProcessing(prop -1)",
       [](Subject& s) { return OxSetISPImageProcessing(s.paxi, Outside<OX_ISP_IMAGE_PROPERTIES>(-1), 0); }, -1,
       "PropID: -1"},
      {"OxGetISPImageProcessingRange(prop INT_MAX)",
       [](Subject& s) {
         int min = 0, max = 0, step = 0, def = 0;
         return OxGetISPImageProcessingRange(s.paxi, Outside<OX_ISP_IMAGE_PROPERTIES>(INT_MAX), min, max, step, def);
       },
       -1, "PropID: 2147483647"},
      // The flag is the camera's byte: any value is carried to it.
      {"OxSetOSPProfileFlag(flag 3)",
       [](Subject& s) { return OxSetOSPProfileFlag(s.paxi, Outside<OX_OSP_PROFILE_FLAG>(3)); }, 0, nullptr},
      {"OxUpgradeFX3FW(target 0)", [](Subject&) { return OxUpgradeFX3FW(Outside<OX_FX3_FW_TARGET>(0), "", {}); }, -1,
       "Firmware binary or target not specified"},
      {"OxSetFormat(format 99)",
       [](Subject& s) {
         OxFormat format = s.format;
         format.format = Outside<OX_IMAGE_FORMAT>(99);
         return OxSetFormat(s.paxi, format);
       },
       -1, "SetFormat failed: unknown image format 99"},

      // Indices and sizes of 0, negative and INT_MAX.
      {"OxInitialCameraDevice(-1)", [](Subject&) { return OxInitialCameraDevice(-1) ? 0 : -1; }, -1,
       "Device index out of range: -1, size: 3"},
      {"OxInitialCameraDevice(INT_MAX)", [](Subject&) { return OxInitialCameraDevice(INT_MAX) ? 0 : -1; }, -1,
       "Device index out of range: 2147483647, size: 3"},
      {"OxSetFormat(index 255)",
       [](Subject& s) {
         OxFormat format = s.format;
         format.mediatypeIdx = 255;
         return OxSetFormat(s.paxi, format);
       },
       -1, "GetNativeMediaType failed: MediaType: 255"},
      {"OxGenericI2CRead(0 bytes)",
       [](Subject& s) {
         uint8_t byte = 0;
         return OxGenericI2CRead(s.paxi, 0x54, 2, 0, 0, &byte);
       },
       0, nullptr},
      {"OxGenericI2CRead(65535 bytes)",
       [](Subject& s) {
         std::vector<uint8_t> data(65535);
         return OxGenericI2CRead(s.paxi, 0x54, 2, 0, 65535, data.data());
       },
       -1, nullptr},
      {"OxGenericI2CWrite(256 bytes)",
       [](Subject& s) {
         std::vector<uint8_t> data(256);
         return OxGenericI2CWrite(s.paxi, 0x54, 2, 0, 256, data.data());
       },
       -1, "at most 255 fit one request"},
      {"OxSetISPImageProcessing(brightness INT_MAX)",
       [](Subject& s) { return OxSetISPImageProcessing(s.paxi, OX_ISP_BRIGHTNESS, INT_MAX); }, -1, "Range"},
      {"OxSetISPImageProcessing(exposure INT_MIN)",
       [](Subject& s) { return OxSetISPImageProcessing(s.paxi, OX_ISP_EXPOSURE_TIME, INT_MIN); }, -1, "range"},
      {"OxSetUVCImageProcessing(uvc brightness LONG_MAX)",
       [](Subject& s) { return OxSetUVCImageProcessing(s.uvc, OX_UVC_BRIGHTNESS, LONG_MAX, 0); }, -1,
       "SetUVCImageProcessing: value 9223372036854775807 of PropID 0 is outside the range -64..64 step 1"},

      // Frame buffers: a capacity below the frame is refused whole; 0 or less means "large enough".
      {"OxGetImage(capacity one byte short)",
       [](Subject& s) {
         std::vector<uint8_t> buffer(s.frame.size() - 1, 0xA5);
         const int result = Image(s, buffer.data(), static_cast<int>(buffer.size()));
         // Nothing of the frame is written.
         return std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }) ? result : 1;
       },
       OX_CAPTURE_FAILED, "does not fit the buffer"},
      {"OxGetImage(capacity 0)", [](Subject& s) { return Image(s, s.frame.data(), 0); }, OX_CAPTURE_SUCCESS, nullptr},
      {"OxGetImage(capacity -1)", [](Subject& s) { return Image(s, s.frame.data(), -1); }, OX_CAPTURE_SUCCESS,
       nullptr},
      {"OxGetImage(capacity INT_MAX)", [](Subject& s) { return Image(s, s.frame.data(), INT_MAX); },
       OX_CAPTURE_SUCCESS, nullptr},
      {"OxReturnImage(never lent)",
       [](Subject& s) {
         OxBorrowedFrame frame;
         frame.token = 12345;
         return OxReturnImage(s.paxi, frame);
       },
       -1, "Frame 12345 is not out"},
  };
  return rows;
}

class BadInputs : public EmulatedCameras {
 protected:
  void SetUp() override {
    EmulatedCameras::SetUp();
    subject_.paxi = Camera(kPaxi);
    subject_.uvc = Camera(kUvc);
    std::vector<OxFormat> formats;
    ASSERT_EQ(OxGetFormatList(subject_.paxi, formats), 0);
    ASSERT_FALSE(formats.empty());
    subject_.format = formats.front();
    ASSERT_EQ(OxSetFormat(subject_.paxi, subject_.format), 0);
    ASSERT_EQ(OxStartStreaming(subject_.paxi), 0);
    int size = 0;
    subject_.frame.resize(static_cast<size_t>(subject_.format.width) * subject_.format.height * 3);
    ASSERT_EQ(OxGetImage(subject_.paxi, subject_.frame.data(), &size, 1000), OX_CAPTURE_SUCCESS);
    subject_.frame.resize(static_cast<size_t>(size));
  }
  void TearDown() override {
    OxStopStreaming(subject_.paxi);
    EmulatedCameras::TearDown();
  }

  Subject subject_;
};

TEST_F(BadInputs, EachCallGivesItsDocumentedAnswer) {
  for (const BadInput& row : Rows()) {
    SCOPED_TRACE(row.call);
    LogCapture log;
    EXPECT_EQ(row.run(subject_), row.result);
    if (row.message) {
      EXPECT_TRUE(log.Contains(row.message)) << "expected in the log: " << row.message;
    } else {
      EXPECT_TRUE(log.Empty());
    }
  }
}

// Integers the public functions carry into narrower device fields: an I2C device address in seven
// bits, a register address in its width, the OSP flag in one byte, the throughput in ten bits, a
// sensor's address in the byte of the AP1302's access word beside its command bits. One that does not fit is refused
// with its reason in the log, and nothing reaches the camera: cut to fit, each row would have
// written to a device or register that is there (0xD4 is the EEPROM at 0x54; 0x154 in one byte is
// its register 0x54).
TEST_F(BadInputs, IntegersThatDoNotFitTheirDeviceFieldReachNothing) {
  const auto eeprom = [&] {
    std::vector<uint8_t> bytes(4);
    EXPECT_EQ(OxGenericI2CRead(subject_.paxi, 0x54, 2, 0x54, 4, bytes.data()), 0);
    return bytes;
  };
  const auto flag = [&] {
    OX_OSP_PROFILE_FLAG value{};
    return OxGetOSPProfileFlag(subject_.paxi, value) == 0 ? static_cast<int>(value) : -1;
  };
  const auto testPattern = [&] {
    uint16_t value = 0;
    return OxAP1302SensorRegisterRead(subject_.paxi, 0x6C, 0x3070, value) == 0 ? static_cast<int>(value) : -1;
  };
  const auto throughput = [&] {
    uint16_t value = 0;
    return OxGetThroughPut(subject_.paxi, value) == 0 ? static_cast<int>(value) : -1;
  };
  const std::vector<uint8_t> eepromBefore = eeprom();
  const int flagBefore = flag();
  const int throughputBefore = throughput();
  const int testPatternBefore = testPattern();
  ASSERT_NE(testPatternBefore, -1);
  std::vector<uint8_t> data = {0xAB, 0xCD, 0xEF, 0x01};
  struct Row {
    const char* call;
    std::function<int()> run;
    const char* message;
  };
  const Row rows[] = {
      {"OxGenericI2CWrite(device 0xD4)",
       [&] { return OxGenericI2CWrite(subject_.paxi, 0xD4, 2, 0x54, 4, data.data()); },
       "I2C device address 0xD4 is not a 7-bit address"},
      {"OxGenericI2CRead(device 0x80)",
       [&] { return OxGenericI2CRead(subject_.paxi, 0x80, 2, 0, 4, data.data()); },
       "I2C device address 0x80 is not a 7-bit address"},
      {"OxGenericI2CWrite(register 0x154 in one byte)",
       [&] { return OxGenericI2CWrite(subject_.paxi, 0x54, 1, 0x154, 4, data.data()); },
       "I2C register 0x0154 does not fit a 1-byte address"},
      {"OxSetOSPProfileFlag(0x102)",
       [&] { return OxSetOSPProfileFlag(subject_.paxi, static_cast<OX_OSP_PROFILE_FLAG>(0x102)); },
       "OSP profile flag 258 does not fit in one byte"},
      {"OxSetOSPProfileFlag(-1)",
       [&] { return OxSetOSPProfileFlag(subject_.paxi, static_cast<OX_OSP_PROFILE_FLAG>(-1)); },
       "OSP profile flag -1 does not fit in one byte"},
      {"OxSetThroughPut(1024)", [&] { return OxSetThroughPut(subject_.paxi, 1024); },
       "Value 1024 does not fit register 0x6132: 0 ~ 1023"},
      {"OxAP1302SensorRegisterWrite(sensor 0x46C)",
       [&] { return OxAP1302SensorRegisterWrite(subject_.paxi, 0x46C, 0x3070, 2); }, "Sensor ID 0x46c does not fit one byte"},
      {"OxAP1302SensorRegisterRead(sensor 0x16C)",
       [&] {
         uint16_t value = 0;
         return OxAP1302SensorRegisterRead(subject_.paxi, 0x16C, 0x3070, value);
       },
       "Sensor ID 0x16c does not fit one byte"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    LogCapture log;
    EXPECT_EQ(row.run(), -1);
    EXPECT_TRUE(log.Contains(row.message)) << "expected in the log: " << row.message;
  }
  EXPECT_EQ(eeprom(), eepromBefore);
  EXPECT_EQ(flag(), flagBefore);
  EXPECT_EQ(throughput(), throughputBefore);
  EXPECT_EQ(testPattern(), testPatternBefore);
}

// The caller's handle is released while another thread streams with its own copy: that thread
// keeps a working camera, and the camera goes when the last copy does.
TEST_F(BadInputs, HandleReleasedWhileAnotherThreadStreams) {
  std::weak_ptr<OxCamera> watch = subject_.paxi;
  Handle streaming = subject_.paxi;
  std::vector<int> results;
  std::thread streamer([&, camera = std::move(streaming)]() mutable {
    std::vector<uint8_t> frame(subject_.frame.size());
    for (int i = 0; i < 5; ++i) {
      int size = static_cast<int>(frame.size());
      results.push_back(OxGetImage(camera, frame.data(), &size, 1000));
    }
    OxStopStreaming(camera);
    camera.reset();
  });
  subject_.paxi.reset();
  streamer.join();
  EXPECT_EQ(results, std::vector<int>(5, OX_CAPTURE_SUCCESS));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
