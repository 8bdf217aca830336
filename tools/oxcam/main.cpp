// oxcam: the command-line face of OrvixSDK.
#include <iostream>

#include "command.h"

int main(int argc, char** argv) {
  CLI::App app{"oxcam - discover, stream from and control OrvixSDK cameras"};
  app.require_subcommand(1);
  app.fallthrough();  // global options may follow the sub-command
  oxcam::Options options;
  app.add_flag("--json", options.json, "Print results as JSON");
  app.add_option_function<int>(
      "--log-level", [](int level) { OxSetLogLevel(static_cast<OX_LOG_LEVEL>(level)); },
      "SDK log level: 0 trace .. 6 off (default 4: errors only)");
  OxSetLogLevel(OX_LOG_ERROR);  // keep the SDK's console quiet unless asked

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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const oxcam::CommandError& e) {
    std::cerr << "oxcam: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
