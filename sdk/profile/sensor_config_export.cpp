#include "profile/sensor_config_export.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "common/utf8_path.h"
#include "orvixsdk/orvixsdk.h"
#include "profile/sensor_config_file.h"
#include "profile/sensor_config_maps.h"

namespace orvix::sensorconfig {

namespace {

constexpr uint16_t kWordSize = 2;

// The name field keeps at most 19 characters so that it stays NUL-terminated.
std::array<char, kNameSize> NameField(const std::string& name) {
  std::array<char, kNameSize> field{};
  std::copy_n(name.begin(), std::min(name.size(), kNameSize - 1), field.begin());
  return field;
}

std::array<char, kVersionSize> VersionField() {
  std::array<char, kVersionSize> field{};
  const std::string version = ORVIXSDK_VERSION;
  std::copy_n(version.begin(), std::min(version.size(), kVersionSize - 1), field.begin());
  return field;
}

template <size_t N>
bool Write(std::ofstream& out, const std::array<char, N>& bytes) {
  return static_cast<bool>(out.write(bytes.data(), N));
}

bool WriteRecord(std::ofstream& out, const RecordBytes& record) {
  return static_cast<bool>(out.write(reinterpret_cast<const char*>(record.data()), record.size()));
}

}  // namespace

const std::vector<ExportWord>& IspExportWords() {
  static const std::vector<ExportWord> words = [] {
    // (device, address) -> the widest field there, the first one on a tie.
    std::map<std::pair<uint8_t, uint16_t>, const ConfigField*> widest;
    for (const auto& section : IspSections()) {
      for (const auto& field : section.fields) {
        auto [at, added] = widest.try_emplace({section.device, field.address}, &field);
        if (!added && field.bits > at->second->bits) at->second = &field;
      }
    }
    std::set<std::pair<uint8_t, uint16_t>> unique;
    for (const auto& [key, field] : widest) {
      const int more = (int{field->bits} - field->startBit - 1) / 16 + 1;  // truncates toward zero
      for (int i = 0; i <= more; ++i) unique.insert({key.first, static_cast<uint16_t>(key.second + kWordSize * i)});
    }
    std::vector<ExportWord> list;
    for (const auto& [device, address] : unique) list.push_back({device, address});
    return list;
  }();
  return words;
}

const std::vector<ExportWord>& McuExportWords() {
  static const std::vector<ExportWord> words = [] {
    constexpr uint8_t kMcu = 0x48;
    std::vector<ExportWord> list;
    for (const auto& range : McuExportRanges()) {
      for (uint32_t address = range.first; address <= range.last; address += kWordSize) {
        list.push_back({kMcu, static_cast<uint16_t>(address)});
      }
    }
    return list;
  }();
  return words;
}

int ExportSensorConfig(RegisterPort& port, std::span<const ExportWord> words, const std::string& path,
                       const CallSite& site) {
  std::ofstream out(orvix::PathOf(path), std::ios::binary | std::ios::trunc);
  if (!out) {
    LogAt(spdlog::level::err, site,
          "[{}][{}] Fail to write the sensor binary config file. Please ensure the config path is correct.");
    return -1;
  }
  auto writeFailed = [&site] {
    LogAt(spdlog::level::err, site, "[{}][{}] Fail to write binary file.");
    return -1;
  };
  if (!Write(out, NameField(port.DisplayName())) || !Write(out, VersionField())) return writeFailed();
  const auto transaction = port.BeginTransaction();
  for (const auto& word : words) {
    std::array<uint8_t, kWordSize> value{};
    if (!Ok(port.I2CRead(word.device, RegisterPort::kWordAddress, word.address, value))) return -1;
    if (!WriteRecord(out, EncodeRecord(word.address, value))) return writeFailed();
  }
  out.close();
  if (!out) return writeFailed();
  return 0;
}

}  // namespace orvix::sensorconfig
