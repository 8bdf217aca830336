// oxcam uvc N get|set|range PROP [VALUE] [--auto]
#include <fmt/format.h>

#include "command.h"

namespace oxcam {
namespace {

constexpr const auto& kProperties = kUvcProperties;

struct UvcArgs {
  int index = 0;
  std::string action;
  std::string property;
  // Every UVC control value fits 32 bits; the parser takes a number beyond a 64-bit long as the
  // largest long rather than refusing it, but refuses one beyond an int.
  int value = 0;
  bool automatic = false;
};

OX_UVC_IMAGE_PROPERTIES Property(const std::string& name) {
  for (const auto& [text, id] : kProperties) {
    if (name == text) return id;
  }
  std::string known;
  for (const auto& entry : kProperties) known += std::string(known.empty() ? "" : ", ") + entry.first;
  throw CommandError("unknown property '" + name + "'; known: " + known);
}

void Run(const Options& options, const UvcArgs& args, bool valueGiven) {
  const auto prop = Property(args.property);
  auto camera = Camera(args.index, true);
  if (args.action == "get") {
    long value = 0;
    int flag = 0;
    Check(OxGetUVCImageProcessing(camera, prop, value, flag), "reading " + args.property);
    Print(options, {{"property", args.property}, {"value", value}, {"auto", flag == 1}},
          fmt::format("{} = {}{}\n", args.property, value, flag == 1 ? " (auto)" : ""));
  } else if (args.action == "range") {
    long min = 0, max = 0, step = 0, def = 0;
    Check(OxGetUVCImageProcessingRange(camera, prop, min, max, step, def), "reading the range of " + args.property);
    Print(options, {{"property", args.property}, {"min", min}, {"max", max}, {"step", step}, {"default", def}},
          fmt::format("{}: {}..{} step {} default {}\n", args.property, min, max, step, def));
  } else {
    if (!valueGiven && !args.automatic) throw CommandError("set needs a VALUE or --auto");
    Check(OxSetUVCImageProcessing(camera, prop, args.value, args.automatic ? 1 : 0), "setting " + args.property);
    Print(options, {{"property", args.property}, {"value", args.value}, {"auto", args.automatic}},
          fmt::format("{} set\n", args.property));
  }
}

}  // namespace

void AddUvcCommand(CLI::App& app, Options& options) {
  static UvcArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("uvc", "Read or change a standard UVC control");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("action", args.action, "get, set or range")->required()->check(CLI::IsMember({"get", "set", "range"}));
  cmd->add_option("property", args.property, "brightness, contrast, ..., exposure, focus")->required();
  auto* value = cmd->add_option("value", args.value, "Value to set");
  cmd->add_flag("--auto", args.automatic, "Put the control in automatic mode");
  cmd->callback([&options, value] { Run(options, args, value->count() > 0); });
}

}  // namespace oxcam
