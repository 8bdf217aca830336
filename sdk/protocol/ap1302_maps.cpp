#include "protocol/ap1302_maps.h"

const std::map<std::string, IspInfoField>& IspInfoFieldMap() {
  static const std::map<std::string, IspInfoField> map = {
      {"Year", {0x3000, 15, 8}},          {"Month", {0x3000, 7, 8}},
      {"Revision", {0x3002, 15, 8}},      {"Build", {0x3002, 7, 8}},
      {"Boot_State", {0x3004, 7, 8}},     {"Check_State", {0x3006, 15, 8}},
      {"Check_Setup", {0x3006, 7, 8}},    {"Sensor_Chip_ID", {0x3008, 15, 16}},
      {"Sensor_Custom_ID", {0x300A, 15, 16}},
  };
  return map;
}

uint16_t ExtractIspInfoField(const IspInfoField& field, uint16_t word) {
  if (field.width == 0 || field.highBit > 15 || field.width > field.highBit + 1u) return 0;
  const unsigned low = field.highBit + 1u - field.width;
  const uint32_t mask = (uint32_t{1} << field.width) - 1;
  return static_cast<uint16_t>((word >> low) & mask);
}

const std::unordered_map<uint16_t, std::string>& SensorChipNameMap() {
  static const std::unordered_map<uint16_t, std::string> map = {
      {0x0356, "AR0144"}, {0x0A56, "AR0234"}, {0x0457, "AR0521"}, {0x1457, "AR0522"},
      {0x2557, "AR0821"}, {0x0F56, "AR0822"}, {0x0153, "AR1335"},
  };
  return map;
}
