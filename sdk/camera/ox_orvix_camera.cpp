/*
 * Implements the ISP image-property layer, which maps public integer property ids onto the typed
 * feature methods. FindIspProperty yields a range entry holding member-function pointers for an
 * integer or a double getter and setter, along with min, max, step, default and a scale. Double
 * values cross the public boundary as integers multiplied by that scale.
 * SetISPImageProcessingDefault walks the whole table and writes each applicable default. Flip
 * defaults come from the camera, and exposure limits come from an OxExposure config file matched
 * against the camera name and the current sensor format, which is read from three registers.
 */
#include "camera/ox_orvix_camera.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "camera/isp_property_table.h"
#include "common/config_file.h"
#include "common/logger.h"
#include "profile/exposure_table.h"

using orvix::Ok;
using orvix::Status;

namespace {

// Output format codes in the low byte of the format register.
constexpr uint8_t kFormatCodeUyvy = 0x50;
// Only the low byte of the format register is compared with these codes; any other value is
// reported as "Unknown".
constexpr uint8_t kFormatCodeMjpg = 0x01;

// Public integer of a double feature value: rounded to two decimals, scaled, truncated.
int ToPublic(double value, int scale) {
  // Example: value 1.236 with scale 10 rounds to 1.24, multiplies to 12.4 and truncates to 12.
  const double rounded = std::round(value * 100.0) / 100.0;
  return static_cast<int>(std::trunc(rounded * scale));
}

// Integer ranges truncate before scaling and double ranges after: 2.5 with scale 10 gives 20 for
// an integer entry but 25 for a double entry.
int Scaled(double number, const IspPropertyRange& range) {
  return range.valueType == kIspValueInteger ? static_cast<int>(number) * range.scale
                                             : static_cast<int>(std::trunc(number * range.scale));
}

// Used by SetISPImageProcessingDefault to skip these three properties on products without eHDR.
bool IsEhdrProperty(int property) {
  return property == OX_ISP_EHDR_MODE || property == OX_ISP_EHDR_MINIMUM || property == OX_ISP_EHDR_MAXIMUM;
}

}  // namespace

OxOrvixCamera::OxOrvixCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device, uint8_t ispDeviceAddress,
                             uint8_t headerDeviceAddress)
    : OxGenericCamera(std::move(info), std::move(device)),
      ispDeviceAddress_(ispDeviceAddress),
      headerDeviceAddress_(headerDeviceAddress) {}

OxOrvixCamera::~OxOrvixCamera() = default;

Status OxOrvixCamera::GetISPImageProcessing(int property, int& value, int& flag) {
  const IspPropertyRange* range = FindIspProperty(property);
  if (!range) {
    OX_ERROR("GetISPImageProcessing failed: PropID: {}", property);
    return Status::kFailed;
  }
  Status result;
  if (range->valueType == kIspValueInteger) {
    // Integer getters write value directly through the member pointer.
    result = (this->*range->getInt)(value, flag);
  } else {
    double read = 0.0;
    result = (this->*range->getDouble)(read, flag);
    // value is overwritten with the converted read even when the getter fails; read starts at 0.0
    // for that case.
    value = ToPublic(read, range->scale);
  }
  OX_TRACE("GetISPImageProcessing: ret: {}, PropID: {}, Value: {}", orvix::ToResult(result), property, value);
  return result;
}

Status OxOrvixCamera::SetISPImageProcessing(int property, int value) {
  const IspPropertyRange* range = FindIspProperty(property);
  if (!range) {
    OX_ERROR("SetISPImageProcessing failed: PropID: {}", property);
    return Status::kFailed;
  }
  if (range->valueType == kIspValueInteger) return (this->*range->setInt)(value);
  // The inverse of ToPublic: 124 with scale 100 reaches the setter as 1.24. Integer values pass
  // through unscaled.
  return (this->*range->setDouble)(static_cast<double>(value) / range->scale);
}

Status OxOrvixCamera::GetISPImageProcessingRange(int property, int& min, int& max, int& step, int& defaultValue) {
  const IspPropertyRange* range = FindIspProperty(property);
  if (!range) {
    OX_ERROR("GetISPImageProcessingRange failed: PropID: {}", property);
    return Status::kFailed;
  }
  min = Scaled(range->min, *range);
  max = Scaled(range->max, *range);
  step = Scaled(range->step, *range);
  defaultValue = Scaled(range->defaultValue, *range);
  // Flip reports the setting captured from the camera rather than the table default.
  if (property == OX_ISP_FLIP) defaultValue = defaultFlip_;
  if (property == OX_ISP_EXPOSURE_MIN_TIME || property == OX_ISP_EXPOSURE_MAX_TIME) {
    int tableMax = 0;
    int tableMin = 0;
    // The table default stays in place when the config file, the format read or the lookup fails.
    if (Ok(GetISPExposureRange(Info().displayName, tableMax, tableMin))) {
      defaultValue = property == OX_ISP_EXPOSURE_MIN_TIME ? tableMin : tableMax;
    }
  }
  // Once the id is found the call always succeeds, even if the exposure lookup failed.
  return Status::kOk;
}

Status OxOrvixCamera::SetISPImageProcessingDefault() {
  OX_TRACE("SetISPImageProcessingDefault");
  char productId[8];
  // %04x gives four lowercase hex digits, so productId 0x821 becomes "0821".
  std::snprintf(productId, sizeof productId, "%04x", Info().productId);
  const bool ehdrProduct = std::string(productId) == "0821" || std::string(productId) == "0822";
  for (const auto& [property, range] : IspPropertyTable()) {
    // JPEG quality and reserved property 21 are reset only on USB interfaces.
    if ((property == OX_ISP_JPEG_QUALITY || property == OX_ISP_RESERVED_21) && Info().interfaceType != USB) continue;
    if (IsEhdrProperty(property) && !ehdrProduct) continue;
    int min = 0, max = 0, step = 0, value = 0;
    GetISPImageProcessingRange(property, min, max, step, value);  // the flip default is defaultFlip_
    // A failure is logged and the loop goes on, so one bad property never stops the rest; the
    // method always returns kOk.
    if (!Ok(SetISPImageProcessing(property, value))) {
      orvix::logging::Log(spdlog::level::err, "SetISPImageProcessingDefault failed: PropID: {}", property);
    }
  }
  return Status::kOk;
}

Status OxOrvixCamera::GetISPExposureRange(std::string cameraName, int& max, int& min) {
  const std::string path = orvix::FindConfigFile("OxExposure");
  if (path.empty()) return Status::kFailed;
  // The format is read lazily through this callback, only when the lookup needs it.
  const auto found = orvix::LookupExposureLimits(path, cameraName, [this](orvix::SensorFormat& current) {
    return Ok(GetCurrentSensorFormat(current.width, current.height, current.format));
  });
  if (found.status == orvix::ExposureLookup::kFormatUnreadable) {
    OX_ERROR("GetCurrentSensorFormat failed");
    return Status::kFailed;
  }
  // Any status other than found fails, and min and max are left unchanged.
  if (found.status != orvix::ExposureLookup::kFound) return Status::kFailed;
  min = found.limits.min;
  max = found.limits.max;
  return Status::kOk;
}

Status OxOrvixCamera::GetCurrentSensorFormat(int& width, int& height, std::string& format) {
  const uint8_t device = GetISPDeviceAddress();
  const std::array<uint16_t, 3> registers = {GetWidthRegister(), GetHeightRegister(), GetFormatRegister()};
  std::array<std::array<uint8_t, 2>, 3> values{};
  for (size_t i = 0; i < registers.size(); ++i) {
    // The first failed read aborts the call, leaving width, height and format unchanged.
    if (!Ok(GenericI2CRead(device, 2, registers[i], 2, values[i].data()))) return Status::kFailed;
  }
  // Big-endian: bytes {0x07,0x80} give width 1920.
  width = values[0][0] << 8 | values[0][1];
  height = values[1][0] << 8 | values[1][1];
  const uint8_t code = values[2][1];
  format = code == kFormatCodeUyvy ? "UYVY" : code == kFormatCodeMjpg ? "MJPG" : "Unknown";
  return Status::kOk;
}
