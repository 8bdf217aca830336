// The registers tab: AP1302, sensor (through the AP1302) and generic I2C reads and writes, with
// hexadecimal entry.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app.h"

namespace oxview {
namespace {

// regTarget_ indexes this array. Target 0 uses no slave address, target 1 uses a slave address and
// a 16-bit value, and target 2 uses a 7-bit address with byte data.
constexpr const char* kTargets[] = {"AP1302", "Sensor", "Generic I2C"};
constexpr size_t kMaxI2cBytes = 64;

// A hexadecimal number no larger than `max`; nothing for anything else.
std::optional<unsigned long> Hex(const char* text, unsigned long max) {
  // strtoul with base 16 also accepts leading spaces, a sign and a 0x prefix. end must reach the
  // terminator, so trailing text is rejected, and an empty field leaves end at text and gives
  // nothing. For example, "1ff" with max 0xFF gives nothing, while "ff" gives 255.
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (end == text || *end != '\0' || value > max) return std::nullopt;
  return value;
}

// Bytes written as hexadecimal pairs, spaces allowed between them.
std::optional<std::vector<uint8_t>> HexBytes(const char* text) {
  // Spaces are removed before the digits are split into pairs. For example, "0a 1b2c" becomes
  // "0a1b2c", which gives three bytes. An odd number of digits, no digits at all, or more than 64
  // bytes gives nothing.
  std::vector<uint8_t> bytes;
  std::string digits;
  for (const char* c = text; *c; ++c) {
    if (*c != ' ') digits += *c;
  }
  if (digits.empty() || digits.size() % 2 != 0 || digits.size() / 2 > kMaxI2cBytes) return std::nullopt;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const auto byte = Hex(digits.substr(i, 2).c_str(), 0xFF);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*byte));
  }
  return bytes;
}

// Each byte becomes two lowercase digits and a space, so {0x0a, 0xff} becomes "0a ff ".
std::string HexText(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += fmt::format("{:02x} ", b);
  return text;
}

}  // namespace

void App::DrawRegisters() {
  // The camera handle is checked under the session's lock because the session's worker can replace
  // the device at any time.
  bool open;
  {
    auto lock = session_.Lock();
    open = session_.Device().camera != nullptr;
  }
  if (!open) {
    ImGui::TextDisabled("No camera open.");
    return;
  }
  ImGui::Combo("Target", &regTarget_, kTargets, IM_ARRAYSIZE(kTargets));
  const auto field = [](const char* label, char* buffer, size_t size) {
    ImGui::SetNextItemWidth(120);
    ImGui::InputText(label, buffer, size, ImGuiInputTextFlags_CharsHexadecimal);
  };
  if (regTarget_ != 0) field("Slave address", slaveAddress_, sizeof(slaveAddress_));
  field("Register", regAddress_, sizeof(regAddress_));
  if (regTarget_ == 2) {
    ImGui::SetNextItemWidth(120);
    ImGui::Combo("Register length", &i2cRegLength_, "1 byte\0" "2 bytes\0");
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt("Bytes to read", &i2cCount_);
    // The count is forced into 1..64 each frame, so a typed 0 becomes 1 and 100 becomes 64. This
    // bounds the buffer a read allocates.
    i2cCount_ = std::clamp(i2cCount_, 1, static_cast<int>(kMaxI2cBytes));
    ImGui::InputText("Data (hex bytes)", i2cData_, sizeof(i2cData_));
  } else {
    field("Value", regValue_, sizeof(regValue_));
  }

  // All fields are parsed every frame, but they are acted on only when a button was clicked.
  const auto address = Hex(regAddress_, 0xFFFF);
  // A generic I2C slave address is limited to 7f. The other targets accept up to ffff.
  const auto slave = Hex(slaveAddress_, regTarget_ == 2 ? 0x7F : 0xFFFF);
  const auto value = Hex(regValue_, 0xFFFF);
  const bool read = ImGui::Button("Read");
  ImGui::SameLine();
  const bool write = ImGui::Button("Write");
  if (!read && !write) return;
  // The slave address matters only for targets 1 and 2, so an empty slave field does not block
  // target 0.
  if (!address || (regTarget_ != 0 && !slave)) {
    log_.Add("the register and slave address are hexadecimal numbers of up to 4 digits (slave addresses up to 7f for I2C)");
    return;
  }
  // Hex already bounded both values to ffff or less, so the casts to uint16_t keep them whole.
  // value_or(0) gives target 0 a slave of 0, which its calls do not use.
  const auto reg = static_cast<uint16_t>(*address);
  const auto dev = static_cast<uint16_t>(slave.value_or(0));
  if (regTarget_ == 2) {
    const uint8_t regLen = i2cRegLength_ == 0 ? 1 : 2;
    if (read) {
      const auto count = static_cast<uint16_t>(i2cCount_);
      // The job runs later on the session's worker, so everything it needs is captured by value.
      // The string it returns becomes a log line.
      session_.Run([=](const std::shared_ptr<OxCamera>& camera) {
        std::vector<uint8_t> data(count);
        if (OxGenericI2CRead(camera, static_cast<uint8_t>(dev), regLen, reg, count, data.data()) != 0) {
          return fmt::format("I2C read of {:02x}:{:04x} failed", dev, reg);
        }
        return fmt::format("I2C {:02x}:{:04x} = {}", dev, reg, HexText(data));
      });
      return;
    }
    auto bytes = HexBytes(i2cData_);
    if (!bytes) {
      log_.Add(fmt::format("the data are 1 to {} bytes as hexadecimal pairs", kMaxI2cBytes));
      return;
    }
    // The parsed bytes are moved into the job, and mutable lets data.data() yield the non-const
    // pointer the write call takes.
    session_.Run([=, data = std::move(*bytes)](const std::shared_ptr<OxCamera>& camera) mutable {
      const bool ok = OxGenericI2CWrite(camera, static_cast<uint8_t>(dev), regLen, reg,
                                        static_cast<uint16_t>(data.size()), data.data()) == 0;
      return fmt::format("I2C write of {} to {:02x}:{:04x} {}", HexText(data), dev, reg, ok ? "done" : "failed");
    });
    return;
  }
  // Only a write needs a value: a read with an empty value field goes ahead.
  if (write && !value) {
    log_.Add("the value is a hexadecimal number of up to 4 digits");
    return;
  }
  const auto word = static_cast<uint16_t>(value.value_or(0));
  const bool ap1302 = regTarget_ == 0;
  session_.Run([=](const std::shared_ptr<OxCamera>& camera) {
    const char* name = ap1302 ? "AP1302" : "sensor";
    if (write) {
      const int result = ap1302 ? OxAP1302I2CWrite(camera, reg, word) : OxAP1302SensorRegisterWrite(camera, dev, reg, word);
      return fmt::format("{} register {:04x} := {:04x} {}", name, reg, word, result == 0 ? "done" : "failed");
    }
    uint16_t got = 0;
    const int result = ap1302 ? OxAP1302I2CRead(camera, reg, got) : OxAP1302SensorRegisterRead(camera, dev, reg, got);
    return result == 0 ? fmt::format("{} register {:04x} = {:04x}", name, reg, got)
                       : fmt::format("{} register {:04x} read failed", name, reg);
  });
}

}  // namespace oxview
