// oxcam reg N ap1302 ADDR [VALUE] | sensor SID ADDR [VALUE] | i2c SLV REGLEN ADDR LEN|BYTES...
#include <fmt/format.h>

#include <limits>
#include <vector>

#include "command.h"

namespace oxcam {
namespace {

struct RegArgs {
  int index = 0;
  std::string target;
  std::vector<std::string> values;
  bool write = false;
};

// A decimal or 0x-prefixed hexadecimal number no larger than `max`.
unsigned long Number(const std::string& text, unsigned long max, const char* what) {
  size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? 16 : 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || text.front() == '-' || value > max) {
    throw CommandError(fmt::format("{} '{}' is not a number from 0 to {:#x}", what, text, max));
  }
  return value;
}

uint16_t Word(const std::string& text, const char* what) {
  return static_cast<uint16_t>(Number(text, 0xFFFF, what));
}

void Expect(const RegArgs& args, size_t least, size_t most, const char* usage) {
  if (args.values.size() < least || args.values.size() > most) throw CommandError(std::string("usage: ") + usage);
}

void PrintWord(const Options& options, const std::string& what, uint16_t address, uint16_t value) {
  Print(options, {{"register", address}, {"value", value}},
        fmt::format("{} 0x{:04X} = 0x{:04X} ({})\n", what, address, value, value));
}

void Ap1302(const Options& options, const RegArgs& args, const std::shared_ptr<OxCamera>& camera) {
  Expect(args, 1, 2, "reg N ap1302 ADDR [VALUE]");
  const uint16_t address = Word(args.values[0], "ADDR");
  if (args.values.size() == 2) {
    Check(OxAP1302I2CWrite(camera, address, Word(args.values[1], "VALUE")), "writing the AP1302 register");
  }
  uint16_t value = 0;
  Check(OxAP1302I2CRead(camera, address, value), "reading the AP1302 register");
  PrintWord(options, "AP1302", address, value);
}

void Sensor(const Options& options, const RegArgs& args, const std::shared_ptr<OxCamera>& camera) {
  Expect(args, 2, 3, "reg N sensor SID ADDR [VALUE]");
  const uint16_t sensor = Word(args.values[0], "SID");
  const uint16_t address = Word(args.values[1], "ADDR");
  if (args.values.size() == 3) {
    Check(OxAP1302SensorRegisterWrite(camera, sensor, address, Word(args.values[2], "VALUE")),
          "writing the sensor register");
  }
  uint16_t value = 0;
  Check(OxAP1302SensorRegisterRead(camera, sensor, address, value), "reading the sensor register");
  PrintWord(options, "sensor", address, value);
}

// One value reads that many bytes; several values (or --write) are the bytes to write.
void I2C(const Options& options, const RegArgs& args, const std::shared_ptr<OxCamera>& camera) {
  Expect(args, 4, std::numeric_limits<size_t>::max(), "reg N i2c SLV REGLEN ADDR LEN|BYTES...");
  const auto slave = static_cast<uint8_t>(Number(args.values[0], 0x7F, "SLV"));
  const auto width = static_cast<uint8_t>(Number(args.values[1], 2, "REGLEN"));
  const uint16_t address = Word(args.values[2], "ADDR");
  const std::vector<std::string> rest(args.values.begin() + 3, args.values.end());
  if (rest.size() == 1 && !args.write) {
    const uint16_t length = Word(rest[0], "LEN");
    std::vector<uint8_t> data(length);
    Check(OxGenericI2CRead(camera, slave, width, address, length, data.data()), "the I2C read");
    std::string text;
    for (size_t i = 0; i < data.size(); ++i) text += fmt::format("{:02X}{}", data[i], (i % 16 == 15) ? "\n" : " ");
    if (!text.empty() && text.back() != '\n') text.back() = '\n';
    Print(options, {{"slave", slave}, {"register", address}, {"data", data}}, text);
    return;
  }
  std::vector<uint8_t> data;
  for (const auto& byte : rest) data.push_back(static_cast<uint8_t>(Number(byte, 0xFF, "BYTE")));
  if (data.size() > 0xFF) throw CommandError("at most 255 bytes can be written at once");
  Check(OxGenericI2CWrite(camera, slave, width, address, static_cast<uint16_t>(data.size()), data.data()),
        "the I2C write");
  Print(options, {{"slave", slave}, {"register", address}, {"written", data.size()}},
        fmt::format("{} bytes written\n", data.size()));
}

void Run(const Options& options, const RegArgs& args) {
  auto camera = Camera(args.index, true);
  if (args.target == "ap1302") {
    Ap1302(options, args, camera);
  } else if (args.target == "sensor") {
    Sensor(options, args, camera);
  } else {
    I2C(options, args, camera);
  }
}

}  // namespace

void AddRegCommand(CLI::App& app, Options& options) {
  static RegArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("reg", "Read or write AP1302, sensor or I2C registers of an own camera");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("target", args.target, "ap1302, sensor or i2c")
      ->required()
      ->check(CLI::IsMember({"ap1302", "sensor", "i2c"}));
  cmd->add_option("values", args.values, "Addresses, values, lengths or bytes (decimal or 0x hexadecimal)")
      ->required();
  cmd->add_flag("--write", args.write, "i2c: write the bytes even when there is only one");
  cmd->callback([&options] { Run(options, args); });
}

}  // namespace oxcam
