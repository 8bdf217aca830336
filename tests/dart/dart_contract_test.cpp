// The calls the Dart package makes, as read from its syntax trees (dart_contract.json, written by
// check_dart.mjs): each one, with exactly the keys Dart sends and values of the types Dart
// declares, reaches a handler of the plugin that takes its arguments.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "plugin_engine.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using DartContract = PluginEngine;

// Calls that change a camera's firmware or bus state run after all others.
bool Disturbs(const std::string& method) {
  static const char* const kLast[] = {"resetUVC", "gotoFX3ProgramMode", "cleanSensorFW", "upgradeSensorFW",
                                      "upgradeFX3FW", "closeCamera", "releaseCameraHandle"};
  return std::find(std::begin(kLast), std::end(kLast), method) != std::end(kLast);
}

// A value of the Dart type `type`; the camera's handle where Dart sends its handle.
EncodableValue ValueOf(const nlohmann::json& element, int handle, const std::string& folder) {
  const std::string type = element.at("type");
  if (element.at("text") == "handle") return EncodableValue(handle);
  if (type == "int") return EncodableValue(1);
  if (type == "String") return EncodableValue(folder);  // a folder: no file is read or written as it
  if (type == "List<int>") return EncodableValue(EncodableList{EncodableValue(1)});
  if (type == "double") return EncodableValue(1.0);
  if (type == "bool") return EncodableValue(true);
  ADD_FAILURE() << "no value for the Dart type " << type;
  return EncodableValue();
}

TEST_F(DartContract, EveryCallOfTheDartPackageIsTakenByItsHandler) {
  std::ifstream in(DART_CONTRACT_PATH);
  ASSERT_TRUE(in) << DART_CONTRACT_PATH << " is written by the dart_contract test";
  auto calls = nlohmann::json::parse(in);
  ASSERT_EQ(calls.size(), 68u);
  std::stable_partition(calls.begin(), calls.end(), [](const auto& call) { return !Disturbs(call.at("method")); });
  const auto folder = std::filesystem::temp_directory_path() / ("orvixsdk-dart-contract-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const auto& call : calls) {
    const std::string method = call.at("method");
    const int handle = Handle(kPaxi);
    const std::string shape = call.at("shape");
    EncodableValue arguments;
    if (shape == "value") {
      arguments = ValueOf(call.at("elements").at(0), handle, folder.string());
    } else if (shape == "list") {
      EncodableList list;
      for (const auto& element : call.at("elements")) list.push_back(ValueOf(element, handle, folder.string()));
      arguments = EncodableValue(std::move(list));
    } else if (shape == "map") {
      EncodableMap map;
      for (const auto& element : call.at("elements")) {
        map[EncodableValue(element.at("key").get<std::string>())] = ValueOf(element, handle, folder.string());
      }
      arguments = EncodableValue(std::move(map));
    }
    const Reply reply = Call(method, arguments);
    SCOPED_TRACE(method + " from " + call.at("where").get<std::string>());
    EXPECT_NE(reply.kind, "not implemented");
    // Refused arguments are answered with the check's or the failed access's text; the SDK's own
    // failures with its integer result.
    EXPECT_NE(reply.code, "INVALID_ARGUMENT") << reply.message;
    EXPECT_NE(reply.code, "INVALID_HANDLE");
    EXPECT_FALSE(std::holds_alternative<std::string>(reply.value) && reply.kind == "error")
        << reply.message << ": " << std::get<std::string>(reply.value);
    EXPECT_NE(reply.message.rfind("Exception in Ox", 0), 0u) << reply.message;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
