#include "config/config_check.h"

#include <stdexcept>
#include <string>

#include "frames/frame_source.h"
#include "sensor/sensor_chips.h"
#include "uvc/uvc_controls.h"

namespace camemu {

namespace {
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }
}  // namespace

void CheckDeviceConfig(const DeviceConfig& config) {
  if (config.identity.speed < 0 || config.identity.speed > 3) Fail("USB speed must be 0..3");
  if (config.mediaTypes.empty()) Fail("no media types");
  for (const MediaType& type : config.mediaTypes) {
    if (!IsRenderable(type)) {
      Fail("media type " + std::string(PixelFormatName(type.format)) + " " +
           std::to_string(type.width) + "x" + std::to_string(type.height) +
           ": width and height must be even and 2.." + std::to_string(kMaxFrameDimension));
    }
    if (type.fpsNumerator == 0 || type.fpsDenominator == 0 ||
        type.fpsNumerator / type.fpsDenominator > kMaxFramesPerSecond) {
      Fail("media type frame rate must be positive and at most " +
           std::to_string(kMaxFramesPerSecond));
    }
  }
  for (const std::string& name : config.controls) {
    if (!FindUvcControl(name)) Fail("unknown UVC control '" + name + "'");
  }
  const DeviceTiming& t = config.timing;
  for (auto time : {t.transfer, t.sensorAccess, t.ispWake, t.ispBoot, t.otpLoad, t.streamStart,
                    t.reenumerate, t.eepromWrite, t.spiErase, t.spiProgram}) {
    if (time.count() < 0 || time > kMaxDeviceTime) {
      Fail("device times must be 0.." + std::to_string(kMaxDeviceTime.count()) + " s");
    }
  }
  if (config.i2cPayloadLength != 0 && (config.i2cPayloadLength < 8 || config.i2cPayloadLength > 4096)) {
    Fail("the generic I2C payload length must be 8..4096 bytes");
  }
  for (const TransferFault& fault : config.faults.failTransfers) {
    if (fault.nth == 0) Fail("transfer faults count from 1");
  }
  if (config.family == Family::Uvc) return;
  if (!FindSensorChip(config.sensor.chip)) Fail("unknown sensor chip '" + config.sensor.chip + "'");
  if (config.family == Family::Paxs && config.header == HeaderKind::V2) {
    Fail("a PAXS camera keeps a version-3 header (or none)");
  }
}

}  // namespace camemu
