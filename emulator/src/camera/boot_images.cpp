#include "camera/boot_images.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bootdata/bootdata_image.h"
#include "sensor/sensor_chips.h"

namespace camemu {

namespace {

std::vector<uint8_t> ReadImageFile(const std::string& path, size_t maxSize) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(path + ": cannot read the image file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() > maxSize) {
    throw std::runtime_error(path + ": image larger than the memory (" + std::to_string(maxSize) +
                             " bytes)");
  }
  return bytes;
}

BootdataParams Params(const DeviceConfig& config, const char* productPrefix) {
  BootdataParams params;
  const SensorChip* chip = FindSensorChip(config.sensor.chip);
  params.productName = productPrefix + config.sensor.chip;
  params.sensorType = chip ? chip->chipId : 0;
  params.sensorFuseId = config.sensor.fuseId;
  return params;
}

}  // namespace

size_t ImageMemorySize(Family family) {
  switch (family) {
    case Family::Paxi:
      return kBootdataEepromSize;
    case Family::Paxs:
      return PaxsFlashLayout::kFlashSize;
    case Family::Uvc:
      break;
  }
  return 0;
}

std::vector<uint8_t> PaxiEepromImage(const DeviceConfig& config) {
  if (!config.imageFile.empty()) return ReadImageFile(config.imageFile, ImageMemorySize(Family::Paxi));
  switch (config.header) {
    case HeaderKind::V3:
      return BuildPaxiEepromImage(Params(config, "PAXI-"));
    case HeaderKind::V2:
      return BuildPaxiEepromImageV2(Params(config, "PAXI-"));
    case HeaderKind::Erased:
      break;
  }
  return BuildErasedEepromImage();
}

std::vector<uint8_t> PaxsFlashImage(const DeviceConfig& config) {
  if (!config.imageFile.empty()) {
    return ReadImageFile(config.imageFile, ImageMemorySize(Family::Paxs));
  }
  PaxsSections sections = BuildPaxsSections(Params(config, "PAXS-"), config.mcuFirmware);
  if (config.header == HeaderKind::Erased) {
    std::fill(sections.bootdata.begin(), sections.bootdata.end(), 0xFF);
  }
  return BuildPaxsFlashImage(sections);
}

}  // namespace camemu
