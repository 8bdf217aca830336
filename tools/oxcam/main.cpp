// oxcam: the command-line face of OrvixSDK.
#include <iostream>
#include <string>

#include "command.h"

namespace {

// The global options and sub-commands of one command line.
void Configure(CLI::App& app, oxcam::Options& options) {
  app.require_subcommand(1);
  app.fallthrough();  // global options may follow the sub-command
  app.add_flag("--json", options.json, "Print results as JSON");
  app.add_option_function<int>(
      "--log-level", [](int level) { OxSetLogLevel(static_cast<OX_LOG_LEVEL>(level)); },
      "SDK log level: 0 trace .. 6 off (default 4: errors only)");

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

// Parses and runs one command line; its exit status.
template <typename Parse>
int Run(CLI::App& app, Parse&& parse) {
  try {
    parse();
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::runtime_error& e) {  // CommandError, ImageError
    std::cerr << "oxcam: " << e.what() << "\n";
    return 1;
  }
  return 0;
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
    if (const int status = Run(app, [&] { app.parse(line, false); }); status != 0) return status;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"oxcam - discover, stream from and control OrvixSDK cameras"};
  oxcam::Options options;
  Configure(app, options);
  int shellStatus = 0;
  app.add_subcommand("shell", "Run commands read one a line from standard input, in one process")
      ->callback([&shellStatus] { shellStatus = Shell(); });
  OxSetLogLevel(OX_LOG_ERROR);  // keep the SDK's console quiet unless asked
  if (const int status = Run(app, [&] { app.parse(argc, argv); }); status != 0) return status;
  return shellStatus;
}
