// oxcam: the command-line face of OrvixSDK.
//
// Exit status: 0 success, 1 a device or I/O failure, 2 a usage error (unknown command, bad or
// missing argument), 130 a firmware write that a Ctrl-C came into (it ran to its end).
#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "command_line.h"
#include "upgrade_interrupt.h"

namespace {

// The global options and sub-commands of one command line.
void Configure(CLI::App& app, oxcam::Options& options) {
  app.require_subcommand(1);
  app.fallthrough();  // global options may follow the sub-command
  app.set_version_flag("--version", std::string("oxcam ") + ORVIXSDK_VERSION);
  app.add_flag("--json", options.json, "Print results as JSON");
  app.add_option_function<int>(
      "--log-level", [](int level) { OxSetLogLevel(static_cast<OX_LOG_LEVEL>(level)); },
      "SDK log level: 0 trace .. 6 off (default 4: errors only)");
  // Taken out of the command line before the parse (PrepareCommandLine); here for the help.
  app.add_option_function<std::string>(
      oxcam::kSerialOption, [](const std::string&) {},
      "Choose the camera by its USB serial number or device path, in place of the index");

  oxcam::AddListCommand(app, options);
  oxcam::AddInfoCommand(app, options);
  oxcam::AddFormatsCommand(app, options);
  oxcam::AddCaptureCommand(app, options);
  oxcam::AddUvcCommand(app, options);
  oxcam::AddIspCommand(app, options);
  oxcam::AddRegCommand(app, options);
  oxcam::AddHeaderCommand(app, options);
  oxcam::AddSensorFwCommand(app, options);
  oxcam::AddProfileCommand(app, options);
  oxcam::AddOspCommand(app, options);
  oxcam::AddSensorConfigCommands(app, options);
  oxcam::AddFx3Command(app, options);
  oxcam::AddWatchCommand(app, options);
}

// The SDK logs to its console on standard output. oxcam's results alone go there, so that what
// a script reads (JSON above all) is never broken by a log line: the SDK's console and oxcam's
// messages go to standard error.
void KeepStandardOutputForResults() {
  std::fflush(stdout);
  const int results = ::dup(1);
  if (results < 0 || ::dup2(2, 1) < 0) return;  // both stay on the one stream, as without this
  // Never destroyed: std::cout flushes through it as the process ends.
  std::cout.rdbuf(new __gnu_cxx::stdio_filebuf<char>(results, std::ios::out));
}

// Parses and runs one command line (`args` as typed, without the program name); its exit status.
int Run(CLI::App& app, std::vector<std::string> args) {
  try {
    oxcam::PrepareCommandLine(app, args);
    std::reverse(args.begin(), args.end());  // CLI11 takes the words last first
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);  // help and --version end well
    return status == 0 ? oxcam::kExitSuccess : oxcam::kExitUsage;
  } catch (const oxcam::UsageError& e) {
    std::cerr << "oxcam: " << e.what() << "\n";
    return oxcam::kExitUsage;
  } catch (const oxcam::Interrupted& e) {
    std::cerr << "oxcam: " << e.what() << "\n";
    return oxcam::kExitInterrupted;
  } catch (const std::runtime_error& e) {  // CommandError, ImageError
    std::cerr << "oxcam: " << e.what() << "\n";
    return oxcam::kExitFailure;
  }
  return oxcam::kExitSuccess;
}

// Commands from standard input, one a line, all in this process: an emulated camera keeps what
// the earlier lines set, as a real camera keeps it from one process to the next. Blank lines and
// lines starting with # are skipped; the first failing command ends the run with its status.
int Shell() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::cout << "$ oxcam " << line.substr(first) << std::endl;
    CLI::App app{"oxcam"};
    oxcam::Options options;
    Configure(app, options);
    if (const int status = Run(app, CLI::detail::split_up(line.substr(first))); status != 0) return status;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardOutputForResults();
  CLI::App app{"oxcam - discover, stream from and control OrvixSDK cameras"};
  oxcam::Options options;
  Configure(app, options);
  int shellStatus = 0;
  app.add_subcommand("shell", "Run commands read one a line from standard input, in one process")
      ->callback([&shellStatus] { shellStatus = Shell(); });
  OxSetLogLevel(OX_LOG_ERROR);  // keep the SDK's console quiet unless asked
  if (const int status = Run(app, std::vector<std::string>(argv + 1, argv + argc)); status != 0) return status;
  return shellStatus;
}
