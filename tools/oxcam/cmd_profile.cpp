// oxcam profile N load FILE [--activate streaming,image]
#include <fstream>
#include <sstream>
#include <vector>

#include "command.h"

namespace oxcam {
namespace {

struct ProfileArgs {
  int index = 0;
  std::string action;
  std::string file;
  std::vector<std::string> activate;
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandError("cannot open " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Run(const Options& options, const ProfileArgs& args) {
  const std::string profile = ReadText(args.file);
  auto camera = Camera(args.index, true);
  Check(OxLoadProfileConfig(camera, profile), "loading the profile (see the log for the reasons)");
  nlohmann::json activated = nlohmann::json::array();
  std::string text = "profile loaded\n";
  for (const auto& what : args.activate) {
    if (what == "streaming") {
      Check(OxActivateProfileStreaming(camera), "selecting the profile's format");
    } else {
      Check(OxActivateProfileImageProcessing(camera), "writing the profile's controls");
    }
    activated.push_back(what);
    text += what + " activated\n";
  }
  Print(options, {{"loaded", true}, {"activated", activated}}, text);
}

}  // namespace

void AddProfileCommand(CLI::App& app, Options& options) {
  static ProfileArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("profile", "Load a profile document into a camera and apply it");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("action", args.action, "load")->required()->check(CLI::IsMember({"load"}));
  cmd->add_option("file", args.file, "Profile document (JSON)")->required();
  cmd->add_option("--activate", args.activate, "What to apply after loading: streaming, image")
      ->delimiter(',')
      ->check(CLI::IsMember({"streaming", "image"}));
  cmd->callback([&options] { Run(options, args); });
}

}  // namespace oxcam
