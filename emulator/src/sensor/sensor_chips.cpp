#include "sensor/sensor_chips.h"

#include <array>

namespace camemu {

namespace {

constexpr uint16_t kFuseBase = 0x3800;
constexpr uint16_t kFuseBaseAr082x = 0x34C0;  // the AR0821/AR0822 keep their fuse ID elsewhere

constexpr std::array<SensorChip, 7> kChips{{
    {"AR0144", 0x0356, kFuseBase},
    {"AR0234", 0x0A56, kFuseBase},
    {"AR0521", 0x0457, kFuseBase},
    {"AR0522", 0x1457, kFuseBase},
    {"AR0821", 0x2557, kFuseBaseAr082x},
    {"AR0822", 0x0F56, kFuseBaseAr082x},
    {"AR1335", 0x0153, kFuseBase},
}};

}  // namespace

std::span<const SensorChip> SensorChips() { return kChips; }

const SensorChip* FindSensorChip(std::string_view name) {
  for (const SensorChip& chip : kChips) {
    if (chip.name == name) return &chip;
  }
  return nullptr;
}

}  // namespace camemu
