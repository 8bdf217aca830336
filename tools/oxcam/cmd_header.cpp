// oxcam header N | header --file PATH
#include <fmt/format.h>

#include <fstream>
#include <string_view>

#include "command.h"

namespace oxcam {
namespace {

struct HeaderArgs {
  int index = -1;
  std::string file;
};

// Header text fields are NUL-padded bytes of no fixed character set: shown as printable ASCII.
std::string Text(const char* bytes, size_t size) {
  std::string text;
  for (size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return text;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) text += fmt::format("{:02x}", bytes[i]);
  return text;
}

std::string Checksum(unsigned value) { return fmt::format("0x{:04x}", value); }

// The packed records' fields are copied out: they cannot be bound to references.
nlohmann::ordered_json Describe(const OxHeaderV2& h) {
  return {{"HeaderVersion", unsigned{h.headerVersion}},
          {"ContentOffset", unsigned{h.contentOffset}},
          {"ProductName", Text(h.productName, sizeof(h.productName))},
          {"ProductVersion", unsigned{h.productVersion}},
          {"HeadInfo", Text(h.headInfo, sizeof(h.headInfo))},
          {"LensVersion", unsigned{h.lensVersion}},
          {"ContentVersion", unsigned{h.contentVersion}},
          {"ContentChecksum", fmt::format("0x{:08x}", uint32_t{h.contentChecksum})},
          {"ContentLength", uint32_t{h.contentLen}},
          {"PllBootdataLength", unsigned{h.pllBootdataLen}}};
}

nlohmann::ordered_json Describe(const OxHeaderV3& h) {
  return {{"HeaderVersion", unsigned{h.headerVersion}},
          {"ContentOffset", unsigned{h.contentOffset}},
          {"SensorType", fmt::format("0x{:04x}", unsigned{h.sensorType})},
          {"SensorFuseID", Hex(h.sensorFuseId, sizeof(h.sensorFuseId))},
          {"ProductName", Text(h.productName, sizeof(h.productName))},
          {"LensID", Hex(h.lensId, sizeof(h.lensId))},
          {"FixChecksum", Checksum(h.fixChecksum)},
          {"RMFWVersion", fmt::format("{}.{}", h.rmFwVersion[0], h.rmFwVersion[1])},
          {"VendorFWVersion", unsigned{h.vendorFwVersion}},
          {"CustomNumber", unsigned{h.customNumber}},
          {"BuildDate", fmt::format("{:02}-{:02}-{:02} {:02}:{:02}:{:02}", h.recordYear, h.recordMonth, h.recordDay,
                                    h.recordHour, h.recordMinute, h.recordSecond)},
          {"MIPIDataRate", unsigned{h.mipiDatarate}},
          {"ContentLength", uint32_t{h.contentLen}},
          {"ContentChecksum", Checksum(h.contentChecksum)},
          {"TotalChecksum", Checksum(h.totalChecksum)}};
}

void Show(const Options& options, const nlohmann::ordered_json& header) {
  std::string text;
  for (const auto& [key, value] : header.items()) {
    text += fmt::format("{:<18} {}\n", key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  Print(options, nlohmann::json(header), text);
}

template <class Header, class Read>
void ShowRecord(const Options& options, Read read) {
  auto header = std::make_unique<Header>();
  Check(read(header), "reading the bootdata header");
  Show(options, Describe(*header));
}

void FromCamera(const Options& options, int index) {
  auto camera = Camera(index, true);
  const int version = OxGetHeaderVersion(camera);
  Check(version, "reading the header version");
  if (version == 2) {
    ShowRecord<OxHeaderV2>(options, [&](auto& header) { return OxGetBootdataHeaderV2(camera, header); });
  } else if (version == 3) {
    ShowRecord<OxHeaderV3>(options, [&](auto& header) { return OxGetBootdataHeaderV3(camera, header); });
  } else {
    throw CommandError(fmt::format("camera {} has header version {}, not 2 or 3", index, version));
  }
}

// A file starting with version 2 is read as such; anything else is a version-3 bootdata image
// or a PAXS firmware image.
void FromFile(const Options& options, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandError("cannot open " + path);
  char first = 0;
  file.get(first);
  if (first == 2) {
    ShowRecord<OxHeaderV2>(options, [&](auto& header) { return OxGetBootdataHeaderV2FromFile(path, header); });
  } else {
    ShowRecord<OxHeaderV3>(options, [&](auto& header) { return OxGetBootdataHeaderV3FromFile(path, header); });
  }
}

}  // namespace

void AddHeaderCommand(CLI::App& app, Options& options) {
  static HeaderArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("header", "Show the bootdata header of a camera or of an image file");
  auto* index = cmd->add_option("index", args.index, "Camera index");
  auto* file = cmd->add_option("--file", args.file, "Bootdata image or PAXS firmware image");
  index->excludes(file);
  cmd->callback([&options, index, file] {
    if (file->count() > 0) {
      FromFile(options, args.file);
    } else if (index->count() > 0) {
      FromCamera(options, args.index);
    } else {
      throw CommandError("header needs a camera index or --file PATH");
    }
  });
}

}  // namespace oxcam
