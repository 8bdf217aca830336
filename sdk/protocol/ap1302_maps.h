// Static identity tables of the AP1302 and the AR-series sensors behind it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

// A field of the ISP information block: bits highBit down to highBit - width + 1 of the 16-bit
// value of `reg`.
struct IspInfoField {
  uint16_t reg;
  uint8_t highBit;
  uint32_t width;
};

// Field name -> where it sits in the ISP information registers.
const std::map<std::string, IspInfoField>& IspInfoFieldMap();

// The field's value within the 16-bit register value `word`.
uint16_t ExtractIspInfoField(const IspInfoField& field, uint16_t word);

// Sensor chip ID (the sensor's register 0x3000) -> sensor name.
const std::unordered_map<uint16_t, std::string>& SensorChipNameMap();
