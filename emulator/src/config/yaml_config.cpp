#include "config/yaml_config.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "camera/boot_images.h"
#include "config/config_check.h"
#include "uvc/uvc_controls.h"

namespace camemu {

namespace {

constexpr PixelFormat kFormats[] = {PixelFormat::YUY2, PixelFormat::UYVY, PixelFormat::NV12,
                                    PixelFormat::MJPG, PixelFormat::RGB24};

// Parses one file; every error names the file, the line and the key.
class YamlReader {
 public:
  explicit YamlReader(std::string path) : path_(std::move(path)) {}

  std::vector<DeviceConfig> Read() {
    YAML::Node root;
    try {
      root = YAML::LoadFile(path_);
    } catch (const YAML::BadFile&) {
      throw std::runtime_error(path_ + ": cannot open the file");
    } catch (const YAML::ParserException& e) {
      throw std::runtime_error(path_ + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg);
    }
    if (!root.IsMap()) Fail(root, "devices", "the file must be a map with a 'devices' list");
    for (const auto& item : root) {
      if (Key(item) != "devices") Fail(item.first, Key(item), "unknown key");
    }
    const YAML::Node devices = root["devices"];
    if (!devices || !devices.IsSequence() || devices.size() == 0) {
      Fail(devices ? devices : root, "devices", "must be a non-empty list of devices");
    }
    std::vector<DeviceConfig> configs;
    for (const YAML::Node& device : devices) configs.push_back(Device(device));
    return configs;
  }

 private:
  [[noreturn]] void Fail(const YAML::Node& at, std::string_view key,
                         const std::string& problem) const {
    int line = at.Mark().line;
    std::string where = line >= 0 ? path_ + ":" + std::to_string(line + 1) : path_;
    throw std::runtime_error(where + ": " + std::string(key) + ": " + problem);
  }

  static std::string Key(const std::pair<YAML::Node, YAML::Node>& item) {
    return item.first.IsScalar() ? item.first.Scalar() : std::string("?");
  }

  void RequireMap(const YAML::Node& node, std::string_view key) const {
    if (!node.IsMap()) Fail(node, key, "must be a map");
  }

  std::string Text(const YAML::Node& node, std::string_view key) const {
    if (!node.IsScalar()) Fail(node, key, "must be a single value");
    return node.Scalar();
  }

  int64_t Integer(const YAML::Node& node, std::string_view key, int64_t min, int64_t max) const {
    std::string text = Text(node, key);
    std::string_view digits = text;
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
      base = 16;
      digits.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        magnitude > static_cast<uint64_t>(INT64_MAX)) {
      Fail(node, key, "'" + text + "' is not an integer");
    }
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < min || value > max) {
      Fail(node, key,
           text + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
    }
    return value;
  }

  bool Bool(const YAML::Node& node, std::string_view key) const {
    Text(node, key);
    try {
      return node.as<bool>();
    } catch (const YAML::BadConversion&) {
      Fail(node, key, "must be true or false");
    }
  }

  template <size_t N>
  std::array<uint8_t, N> HexBytes(const YAML::Node& node, std::string_view key) const {
    std::string text = Text(node, key);
    std::array<uint8_t, N> bytes{};
    if (text.size() != 2 * N) Fail(node, key, "must be " + std::to_string(2 * N) + " hex digits");
    for (size_t i = 0; i < N; ++i) {
      auto [end, error] =
          std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
      if (error != std::errc() || end != text.data() + 2 * i + 2) {
        Fail(node, key, "must be " + std::to_string(2 * N) + " hex digits");
      }
    }
    return bytes;
  }

  std::array<uint8_t, 4> Version(const YAML::Node& node, std::string_view key) const {
    std::array<uint8_t, 4> version{};
    if (node.IsSequence()) {
      if (node.size() != 4) Fail(node, key, "must have four parts");
      for (size_t i = 0; i < 4; ++i)
        version[i] = static_cast<uint8_t>(Integer(node[i], key, 0, 255));
      return version;
    }
    std::string text = Text(node, key);
    std::string_view rest = text;
    for (size_t i = 0; i < 4; ++i) {
      size_t dot = std::min(rest.find('.'), rest.size());
      std::string_view part = rest.substr(0, dot);
      unsigned number = 256;
      auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
      bool last = i == 3;
      if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
          number > 255 || last != (dot == rest.size())) {
        Fail(node, key, "'" + text + "' is not a version of four numbers like 24.07.03.01");
      }
      version[i] = static_cast<uint8_t>(number);
      rest.remove_prefix(std::min(dot + 1, rest.size()));
    }
    return version;
  }

  template <typename Enum, size_t N>
  Enum Choice(const YAML::Node& node, std::string_view key,
              const std::pair<std::string_view, Enum> (&choices)[N]) const {
    std::string text = Text(node, key);
    std::string known;
    for (const auto& [name, value] : choices) {
      if (text == name) return value;
      known += (known.empty() ? "" : ", ") + std::string(name);
    }
    Fail(node, key, "'" + text + "' is not one of " + known);
  }

  DeviceConfig Device(const YAML::Node& node) const {
    RequireMap(node, "devices");
    DeviceConfig config;
    if (const YAML::Node preset = node["preset"]) {
      try {
        config = PresetConfig(Text(preset, "preset"));
      } catch (const std::runtime_error& e) {
        Fail(preset, "preset", e.what());
      }
    } else if (!node["family"]) {
      Fail(node, "family", "missing (give a family or a preset)");
    }
    for (const auto& item : node) DeviceKey(Key(item), item.second, config);
    if (const YAML::Node image = node["image"]) ImageFile(image, config);
    try {
      CheckDeviceConfig(config);
    } catch (const std::runtime_error& e) {
      Fail(node, "device", e.what());
    }
    return config;
  }

  void DeviceKey(const std::string& key, const YAML::Node& value, DeviceConfig& config) const {
    static constexpr std::pair<std::string_view, Family> kFamilies[] = {
        {"paxi", Family::Paxi}, {"paxs", Family::Paxs}, {"uvc", Family::Uvc}};
    static constexpr std::pair<std::string_view, int> kSpeeds[] = {
        {"low", 0}, {"full", 1}, {"high", 2}, {"super", 3}};
    static constexpr std::pair<std::string_view, HeaderKind> kHeaders[] = {
        {"2", HeaderKind::V2}, {"3", HeaderKind::V3}, {"erased", HeaderKind::Erased}};
    if (key == "preset") return;
    if (key == "family") {
      config.family = Choice(value, key, kFamilies);
    } else if (key == "name") {
      config.identity.friendlyName = Text(value, key);
    } else if (key == "vendor_id") {
      config.identity.vendorId = static_cast<uint16_t>(Integer(value, key, 0, 0xFFFF));
    } else if (key == "product_id") {
      config.identity.productId = static_cast<uint16_t>(Integer(value, key, 0, 0xFFFF));
    } else if (key == "serial") {
      config.identity.serialNumber = value.IsNull() ? std::string() : Text(value, key);
    } else if (key == "speed") {
      config.identity.speed = Choice(value, key, kSpeeds);
    } else if (key == "media_types") {
      config.mediaTypes = MediaTypes(value);
    } else if (key == "firmware") {
      config.firmware = Version(value, key);
    } else if (key == "mcu_firmware") {
      config.mcuFirmware = Version(value, key);
    } else if (key == "sensor") {
      Sensor(value, config.sensor);
    } else if (key == "header") {
      config.header = Choice(value, key, kHeaders);
    } else if (key == "image") {
      std::filesystem::path image = Text(value, key);
      if (image.is_relative()) image = std::filesystem::path(path_).parent_path() / image;
      config.imageFile = image.string();
    } else if (key == "mcu_password") {
      config.mcuPassword = HexBytes<32>(value, key);
    } else if (key == "controls") {
      if (!value.IsSequence()) Fail(value, key, "must be a list of control names");
      config.controls.clear();
      for (const YAML::Node& name : value) config.controls.push_back(Text(name, key));
    } else if (key == "free_running") {
      config.freeRunning = Bool(value, key);
    } else if (key == "i2c_payload_length") {
      config.i2cPayloadLength = static_cast<uint16_t>(Integer(value, key, 8, 4096));
    } else if (key == "timing") {
      Timing(value, config.timing);
    } else if (key == "faults") {
      Faults(value, config.faults);
    } else {
      Fail(value, key, "unknown key");
    }
  }

  // The image must fit the memory it fills; a plain UVC camera has none.
  void ImageFile(const YAML::Node& node, const DeviceConfig& config) const {
    const size_t memory = ImageMemorySize(config.family);
    if (memory == 0) Fail(node, "image", "a plain UVC camera keeps no image");
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(config.imageFile, error);
    const uintmax_t size = regular ? std::filesystem::file_size(config.imageFile, error) : 0;
    if (!regular || error) Fail(node, "image", "'" + config.imageFile + "' is not a readable file");
    if (size > memory) {
      Fail(node, "image",
           std::to_string(size) + " bytes, more than the " + std::to_string(memory) + "-byte memory");
    }
  }

  std::vector<MediaType> MediaTypes(const YAML::Node& node) const {
    if (!node.IsSequence()) Fail(node, "media_types", "must be a list");
    std::pair<std::string_view, PixelFormat> formats[std::size(kFormats)];
    for (size_t i = 0; i < std::size(kFormats); ++i) {
      formats[i] = {PixelFormatName(kFormats[i]), kFormats[i]};
    }
    std::vector<MediaType> types;
    for (const YAML::Node& entry : node) {
      RequireMap(entry, "media_types");
      MediaType type;
      bool hasFormat = false, hasWidth = false, hasHeight = false;
      for (const auto& item : entry) {
        std::string key = Key(item);
        const YAML::Node& value = item.second;
        if (key == "format") {
          type.format = Choice(value, key, formats);
          hasFormat = true;
        } else if (key == "width") {
          type.width = static_cast<uint16_t>(Integer(value, key, 0, 0xFFFF));
          hasWidth = true;
        } else if (key == "height") {
          type.height = static_cast<uint16_t>(Integer(value, key, 0, 0xFFFF));
          hasHeight = true;
        } else if (key == "fps") {
          if (value.IsSequence() && value.size() == 2) {
            type.fpsNumerator = static_cast<uint32_t>(Integer(value[0], key, 1, UINT32_MAX));
            type.fpsDenominator = static_cast<uint32_t>(Integer(value[1], key, 1, UINT32_MAX));
          } else {
            type.fpsNumerator = static_cast<uint32_t>(Integer(value, key, 1, kMaxFramesPerSecond));
            type.fpsDenominator = 1;
          }
        } else {
          Fail(value, key, "unknown key");
        }
      }
      if (!hasFormat || !hasWidth || !hasHeight) {
        Fail(entry, "media_types", "each entry needs format, width and height");
      }
      types.push_back(type);
    }
    return types;
  }

  void Sensor(const YAML::Node& node, SensorConfig& sensor) const {
    RequireMap(node, "sensor");
    for (const auto& item : node) {
      std::string key = Key(item);
      const YAML::Node& value = item.second;
      if (key == "chip") {
        sensor.chip = Text(value, key);
      } else if (key == "id") {
        sensor.id = static_cast<uint8_t>(Integer(value, key, 0, 0xFF));
      } else if (key == "customer_id") {
        sensor.customerId = static_cast<uint16_t>(Integer(value, key, 0, 0xFFFF));
      } else if (key == "fuse_id") {
        sensor.fuseId = HexBytes<16>(value, key);
      } else {
        Fail(value, key, "unknown key");
      }
    }
  }

  void Timing(const YAML::Node& node, DeviceTiming& timing) const {
    static constexpr std::pair<std::string_view, DeviceTiming::us DeviceTiming::*> kTimes[] = {
        {"transfer_us", &DeviceTiming::transfer},
        {"sensor_access_us", &DeviceTiming::sensorAccess},
        {"isp_wake_us", &DeviceTiming::ispWake},
        {"isp_boot_us", &DeviceTiming::ispBoot},
        {"otp_load_us", &DeviceTiming::otpLoad},
        {"stream_start_us", &DeviceTiming::streamStart},
        {"reenumerate_us", &DeviceTiming::reenumerate},
        {"eeprom_write_us", &DeviceTiming::eepromWrite},
        {"spi_erase_us", &DeviceTiming::spiErase},
        {"spi_program_us", &DeviceTiming::spiProgram}};
    RequireMap(node, "timing");
    const int64_t max = std::chrono::duration_cast<DeviceTiming::us>(kMaxDeviceTime).count();
    for (const auto& item : node) {
      std::string key = Key(item);
      auto field = std::find_if(std::begin(kTimes), std::end(kTimes),
                                [&](const auto& time) { return time.first == key; });
      if (field == std::end(kTimes)) Fail(item.second, key, "unknown key");
      timing.*(field->second) = DeviceTiming::us(Integer(item.second, key, 0, max));
    }
  }

  void Faults(const YAML::Node& node, FaultConfig& faults) const {
    RequireMap(node, "faults");
    for (const auto& item : node) {
      std::string key = Key(item);
      const YAML::Node& value = item.second;
      if (key == "unplugged") {
        faults.unplugged = Bool(value, key);
      } else if (key == "in_use") {
        faults.inUse = Bool(value, key);
      } else if (key == "isp_busy") {
        faults.ispBusy = Bool(value, key);
      } else if (key == "sid_check_busy") {
        faults.sidCheckBusy = Bool(value, key);
      } else if (key == "fail_transfers") {
        if (!value.IsSequence()) Fail(value, key, "must be a list");
        for (const YAML::Node& entry : value)
          faults.failTransfers.push_back(TransferFaultEntry(entry));
      } else {
        Fail(value, key, "unknown key");
      }
    }
  }

  TransferFault TransferFaultEntry(const YAML::Node& node) const {
    static constexpr std::pair<std::string_view, TransferKind> kKinds[] = {
        {"xu", TransferKind::ExtensionUnit},
        {"control", TransferKind::StandardControl},
        {"frame", TransferKind::Frame},
        {"boot", TransferKind::BootControl}};
    static constexpr std::pair<std::string_view, TransferDirection> kDirections[] = {
        {"any", TransferDirection::Any}, {"get", TransferDirection::Get}, {"set", TransferDirection::Set}};
    static constexpr std::pair<std::string_view, TransferEffect> kEffects[] = {
        {"stall", TransferEffect::Stall}, {"busy", TransferEffect::Busy},
        {"short", TransferEffect::Short}, {"unplug", TransferEffect::Unplug},
        {"drop", TransferEffect::Drop},   {"end", TransferEffect::End}};
    RequireMap(node, "fail_transfers");
    TransferFault fault;
    bool hasKind = false;
    for (const auto& item : node) {
      std::string key = Key(item);
      const YAML::Node& value = item.second;
      if (key == "kind") {
        fault.key.kind = Choice(value, key, kKinds);
        hasKind = true;
      } else if (key == "selector") {
        fault.key.selector = static_cast<uint8_t>(Integer(value, key, 0, 0xFF));
      } else if (key == "control") {
        const UvcControlDef* control = FindUvcControl(Text(value, key));
        if (!control) Fail(value, key, "'" + value.Scalar() + "' is not a UVC control");
        fault.key.unit = control->unit;
        fault.key.selector = control->selector;
      } else if (key == "direction") {
        fault.key.direction = Choice(value, key, kDirections);
      } else if (key == "effect") {
        fault.effect = Choice(value, key, kEffects);
      } else if (key == "nth") {
        fault.nth = static_cast<uint64_t>(Integer(value, key, 1, INT64_MAX));
      } else {
        Fail(value, key, "unknown key");
      }
    }
    if (!hasKind) Fail(node, "kind", "missing (xu, control, frame or boot)");
    const bool frame = fault.key.kind == TransferKind::Frame;
    if (frame && (fault.key.selector || fault.key.unit || fault.key.direction != TransferDirection::Any)) {
      Fail(node, "kind", "a frame fault takes no selector, control or direction");
    }
    if (fault.key.kind == TransferKind::ExtensionUnit && fault.key.unit) {
      Fail(node, "control", "names a standard control, not an extension-unit selector");
    }
    if (fault.key.kind == TransferKind::StandardControl && fault.key.selector && !fault.key.unit) {
      Fail(node, "selector", "a standard control is named with 'control'");
    }
    const bool frameEffect = fault.effect == TransferEffect::Drop || fault.effect == TransferEffect::End;
    if (frameEffect != frame && (frameEffect || fault.effect == TransferEffect::Short)) {
      Fail(node, "effect", frame ? "a frame fault cannot be short" : "drop and end are frame faults");
    }
    return fault;
  }

  std::string path_;
};

}  // namespace

std::vector<DeviceConfig> LoadYamlConfig(const std::string& path) {
  return YamlReader(path).Read();
}

}  // namespace camemu
