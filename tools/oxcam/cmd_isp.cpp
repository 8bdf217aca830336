// oxcam isp N get|set|range PROP [VALUE] | defaults | list
#include <fmt/format.h>

#include "command.h"
#include "property_table.h"

namespace oxcam {
namespace {

constexpr const auto& kProperties = kIspProperties;

struct IspArgs {
  int index = 0;
  std::string action;
  std::string property;
  int value = 0;
};

OX_ISP_IMAGE_PROPERTIES Property(const std::string& name) {
  for (const auto& [text, id] : kProperties) {
    if (name == text) return id;
  }
  std::string known;
  for (const auto& entry : kProperties) known += std::string(known.empty() ? "" : ", ") + entry.first;
  throw UsageError("unknown ISP property '" + name + "'; known: " + known);
}

// Value and range of one property; a part the camera cannot tell stays null.
nlohmann::json Describe(const std::shared_ptr<OxCamera>& camera, const char* name, OX_ISP_IMAGE_PROPERTIES prop) {
  return DescribeProperty<int>(
      name, [&](int& value, int& flag) { return OxGetISPImageProcessing(camera, prop, value, flag); },
      [&](int& min, int& max, int& step, int& def) { return OxGetISPImageProcessingRange(camera, prop, min, max, step, def); });
}

void List(const Options& options, const std::shared_ptr<OxCamera>& camera) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, prop] : kProperties) list.push_back(Describe(camera, name, prop));
  Print(options, list, PropertyTable(list));
}

void Run(const Options& options, const IspArgs& args, bool propertyGiven, bool valueGiven) {
  const bool needsProperty = args.action == "get" || args.action == "set" || args.action == "range";
  if (needsProperty && !propertyGiven) throw UsageError(args.action + " needs a PROP");
  const auto prop = needsProperty ? Property(args.property) : OX_ISP_BRIGHTNESS;
  auto camera = Camera(args.index, true);
  if (OxIsOrvixCamera(camera) != 0) throw CommandError("camera " + std::to_string(args.index) + " has no ISP controls");
  if (args.action == "list") {
    List(options, camera);
  } else if (args.action == "defaults") {
    Check(OxSetISPImageProcessingDefault(camera), "restoring the defaults");
    Print(options, {{"defaults", true}}, "defaults restored\n");
  } else if (args.action == "get") {
    int value = 0, flag = 0;
    Check(OxGetISPImageProcessing(camera, prop, value, flag), "reading " + args.property);
    Print(options, {{"property", args.property}, {"value", value}, {"auto", flag == 1}},
          fmt::format("{} = {}{}\n", args.property, value, flag == 1 ? " (auto)" : ""));
  } else if (args.action == "range") {
    const auto entry = Describe(camera, args.property.c_str(), prop);
    if (entry["min"].is_null()) throw CommandError("reading the range of " + args.property + " failed");
    Print(options, entry,
          fmt::format("{}: {}..{} step {} default {}\n", args.property, entry["min"].dump(), entry["max"].dump(),
                      entry["step"].dump(), entry["default"].dump()));
  } else {
    if (!valueGiven) throw UsageError("set needs a VALUE");
    Check(OxSetISPImageProcessing(camera, prop, args.value), "setting " + args.property);
    Print(options, {{"property", args.property}, {"value", args.value}}, fmt::format("{} set\n", args.property));
  }
}

}  // namespace

void AddIspCommand(CLI::App& app, Options& options) {
  static IspArgs args;
  args = {};  // a shell registers the commands again for each line
  auto* cmd = app.add_subcommand("isp", "Read or change an ISP control of an own camera (integers as the API scales them)");
  cmd->add_option("index", args.index, "Camera index")->required();
  cmd->add_option("action", args.action, "get, set, range, defaults or list")
      ->required()
      ->check(CLI::IsMember({"get", "set", "range", "defaults", "list"}));
  auto* property = cmd->add_option("property", args.property, "brightness, contrast, ..., ehdr-maximum");
  auto* value = cmd->add_option("value", args.value, "Value to set");
  cmd->callback([&options, property, value] { Run(options, args, property->count() > 0, value->count() > 0); });
}

}  // namespace oxcam
