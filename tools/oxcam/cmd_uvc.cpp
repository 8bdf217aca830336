// oxcam uvc N get|set|range PROP [VALUE] [--auto] | list
#include <fmt/format.h>

#include "command.h"
#include "property_table.h"

namespace oxcam {
namespace {

// The name lookup, the "known" list in its error and the list action all walk this table, so its
// order is the order of list output.
constexpr const auto& kProperties = kUvcProperties;

// AddUvcCommand keeps one static instance of this, and CLI11 fills it in as it parses.
struct UvcArgs {
  int index = 0;
  std::string action;
  std::string property;
  // Every UVC control value fits 32 bits; the parser takes a number beyond a 64-bit long as the
  // largest long rather than refusing it, but refuses one beyond an int.
  int value = 0;
  bool automatic = false;
};

// Matching is exact and case-sensitive. With no match it throws a UsageError naming every entry,
// comma-separated ("brightness, contrast, hue, ..."), so main exits with status 2.
OX_UVC_IMAGE_PROPERTIES Property(const std::string& name) {
  for (const auto& [text, id] : kProperties) {
    if (name == text) return id;
  }
  std::string known;
  for (const auto& entry : kProperties) known += std::string(known.empty() ? "" : ", ") + entry.first;
  throw UsageError("unknown property '" + name + "'; known: " + known);
}

// Both lambdas capture the camera and the property by reference, so they may only be called while
// this call runs.
nlohmann::json Describe(const std::shared_ptr<OxCamera>& camera, const char* name, OX_UVC_IMAGE_PROPERTIES prop) {
  return DescribeProperty<long>(
      name, [&](long& value, int& flag) { return OxGetUVCImageProcessing(camera, prop, value, flag); },
      [&](long& min, long& max, long& step, long& def) {
        return OxGetUVCImageProcessingRange(camera, prop, min, max, step, def);
      });
}

// Every standard control of the camera; those it lacks show "-" throughout.
void List(const Options& options, const std::shared_ptr<OxCamera>& camera) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, prop] : kProperties) list.push_back(Describe(camera, name, prop));
  Print(options, list, PropertyTable(list));
}

// "list" is handled first because it needs no PROP. For the other actions the name is resolved
// before the camera is opened, so a mistyped property fails without touching the device.
void Run(const Options& options, const UvcArgs& args, bool propertyGiven, bool valueGiven) {
  if (args.action == "list") {
    List(options, Camera(args.index, true));
    return;
  }
  if (!propertyGiven) throw UsageError(args.action + " needs a PROP");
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
    // The user may give a VALUE alone, --auto alone, or both. With --auto alone, 0 is sent as the
    // value and 1 as the flag.
    if (!valueGiven && !args.automatic) throw UsageError("set needs a VALUE or --auto");
    Check(OxSetUVCImageProcessing(camera, prop, args.value, args.automatic ? 1 : 0), "setting " + args.property);
    Print(options, {{"property", args.property}, {"value", args.value}, {"auto", args.automatic}},
          fmt::format("{} set\n", args.property));
  }
}

}  // namespace

// The callback runs after this returns, so the arguments are static. count() tells "set brightness
// 0" apart from "set brightness", which a default value of 0 cannot.
void AddUvcCommand(CLI::App& app, Options& options) {
  static UvcArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("uvc", "Read or change a standard UVC control, or list them all");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("action", args.action, "get, set, range or list")
      ->required()
      ->check(CLI::IsMember({"get", "set", "range", "list"}));
  auto* property = cmd->add_option("property", args.property, "brightness, contrast, ..., exposure, focus");
  auto* value = cmd->add_option("value", args.value, "Value to set");
  cmd->add_flag("--auto", args.automatic, "Put the control in automatic mode");
  // The callback holds `options` by reference, so it must outlive the parse.
  cmd->callback([&options, property, value] { Run(options, args, property->count() > 0, value->count() > 0); });
}

}  // namespace oxcam
