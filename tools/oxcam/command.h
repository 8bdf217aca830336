// What every oxcam sub-command shares: output mode and the camera it works on.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include "names.h"
#include "orvixsdk/orvixsdk.h"

namespace oxcam {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the camera, a device or a file failed
inline constexpr int kExitUsage = 2;    // the command line is wrong

// A failure the user should read; main prints it and exits with kExitFailure.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A command line that asks for something wrong; main prints it and exits with kExitUsage.
struct UsageError : CommandError {
  using CommandError::CommandError;
};

// Ctrl-C came while a write ran to its end; main prints it and exits with 130, as a program
// stopped by SIGINT does.
struct Interrupted : CommandError {
  using CommandError::CommandError;
};

struct Options {
  bool json = false;
};

// Creates the camera at `index` (throws CommandError when there is none) and opens it when asked.
std::shared_ptr<OxCamera> Camera(int index, bool open);

// Prints a result: `json` as JSON when --json was given, else `text`.
void Print(const Options& options, const nlohmann::json& json, const std::string& text);

// Throws CommandError with `what` when `result` is negative.
void Check(int result, const std::string& what);

// Sub-commands register themselves on the app.
void AddListCommand(CLI::App& app, Options& options);
void AddInfoCommand(CLI::App& app, Options& options);
void AddFormatsCommand(CLI::App& app, Options& options);
void AddCaptureCommand(CLI::App& app, Options& options);
void AddUvcCommand(CLI::App& app, Options& options);
void AddIspCommand(CLI::App& app, Options& options);
void AddRegCommand(CLI::App& app, Options& options);
void AddHeaderCommand(CLI::App& app, Options& options);
void AddSensorFwCommand(CLI::App& app, Options& options);
void AddProfileCommand(CLI::App& app, Options& options);
void AddOspCommand(CLI::App& app, Options& options);
void AddSensorConfigCommands(CLI::App& app, Options& options);
void AddFx3Command(CLI::App& app, Options& options);
void AddWatchCommand(CLI::App& app, Options& options);

// Firmware, identity and live values of an own camera; empty for other cameras.
nlohmann::json OrvixDetails(const std::shared_ptr<OxCamera>& camera);

}  // namespace oxcam
