// Export of a camera's sensor configuration: the device words that make up the snapshot, read
// one by one and stored as address/value records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/logger.h"
#include "protocol/register_port.h"

namespace orvix::sensorconfig {

struct ExportWord {
  uint8_t device;  // 7-bit I2C address
  uint16_t address;
};

// ISP family: the words of its field maps. Per address the widest field decides how far the
// words run, one word beyond the field's end included.
const std::vector<ExportWord>& IspExportWords();
// MCU family: every word of its export ranges, in range order.
const std::vector<ExportWord>& McuExportWords();

// Creates (or truncates) the file at `path` and writes the camera's name, the SDK version and
// one record per word, all read in one transaction. A failed register read leaves the partial file
// behind. `site` names the camera operation in messages.
int ExportSensorConfig(RegisterPort& port, std::span<const ExportWord> words, const std::string& path,
                       const CallSite& site);

}  // namespace orvix::sensorconfig
