// oxcam header N | header --file PATH
#include <fmt/format.h>

#include <fstream>
#include <string_view>

#include "command.h"
#include "header_fields.h"

namespace oxcam {
namespace {

struct HeaderArgs {
  int index = -1;
  std::string file;
};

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
  Show(options, HeaderFields(*header));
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
      throw UsageError("header needs a camera index or --file PATH");
    }
  });
}

}  // namespace oxcam
