// oxcam osp N show | flag [VALUE] | reset
#include <fmt/format.h>

#include <iostream>

#include "command.h"

namespace oxcam {
namespace {

struct OspArgs {
  int index = 0;
  std::string action;
  int value = 0;
};

void Show(const std::shared_ptr<OxCamera>& camera) {
  std::string config;
  Check(OxGetOSPProfileConfig(camera, config), "reading the on-camera profile");
  // JSON in either output mode, members in the SDK's order.
  const auto json = nlohmann::ordered_json::parse(config, nullptr, false);
  if (json.is_discarded()) throw CommandError("the SDK returned a profile that is not JSON");
  std::cout << json.dump(2) << "\n";
}

void Flag(const Options& options, const std::shared_ptr<OxCamera>& camera, const OspArgs& args, bool set) {
  if (set) Check(OxSetOSPProfileFlag(camera, static_cast<OX_OSP_PROFILE_FLAG>(args.value)), "writing the flag");
  OX_OSP_PROFILE_FLAG flag{};
  Check(OxGetOSPProfileFlag(camera, flag), "reading the flag");
  Print(options, {{"flag", static_cast<int>(flag)}}, fmt::format("flag = {}\n", static_cast<int>(flag)));
}

void Run(const Options& options, const OspArgs& args, bool valueGiven) {
  if (valueGiven && args.action != "flag") throw UsageError("only 'flag' takes a VALUE");
  auto camera = Camera(args.index, true);
  if (args.action == "show") {
    Show(camera);
  } else if (args.action == "flag") {
    Flag(options, camera, args, valueGiven);
  } else {
    Check(OxResetOSPProfileConfig(camera), "resetting the on-camera profile");
    Print(options, {{"reset", true}}, "defaults written, profile flag set to reset\n");
  }
}

}  // namespace

void AddOspCommand(CLI::App& app, Options& options) {
  static OspArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("osp", "Show the profile stored on a camera, read or set its flag, reset it");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("action", args.action, "show, flag or reset")
      ->required()
      ->check(CLI::IsMember({"show", "flag", "reset"}));
  auto* value = cmd->add_option("value", args.value, "Flag byte to write")->check(CLI::Range(0, 255));
  cmd->callback([&options, value] { Run(options, args, value->count() > 0); });
}

}  // namespace oxcam
