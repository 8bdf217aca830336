// oxcam fx3 program-mode N | fx3 download --target ram|i2c|spi FILE
#include <fmt/format.h>

#include <filesystem>
#include <map>

#include "command.h"
#include "progress_bar.h"
#include "upgrade_interrupt.h"

namespace oxcam {
namespace {

struct Fx3Args {
  int index = 0;
  std::string target = "ram";
  std::string file;
};

void ProgramMode(const Options& options, const Fx3Args& args) {
  Check(OxGotoFX3ProgramMode(Camera(args.index, true)), "requesting FX3 program mode");
  Print(options, {{"programMode", true}}, "camera restarting into the FX3 boot loader\n");
}

void Download(const Options& options, const Fx3Args& args) {
  static const std::map<std::string, OX_FX3_FW_TARGET> kTargets = {
      {"ram", OX_FX3_TARGET_RAM}, {"i2c", OX_FX3_TARGET_I2C}, {"spi", OX_FX3_TARGET_SPI}};
  std::error_code error;
  const auto size = std::filesystem::file_size(args.file, error);
  // A RAM download is gone at the next power cycle; a half-written EEPROM or flash boots the
  // camera into its FX3 boot loader, which takes the image again.
  UpgradeInterrupt interrupt(
      args.target == "ram"
          ? std::string("Power-cycle the camera and download again.")
          : fmt::format("At its next power cycle the camera starts in its FX3 boot loader: download the flash "
                        "programmer to RAM, then run 'oxcam fx3 download --target {} {}' again.",
                        args.target, args.file));
  ProgressBar bar(fmt::format("FX3 {}", args.target), error ? 0 : static_cast<size_t>(size));
  const int result = OxUpgradeFX3FW(kTargets.at(args.target), args.file, [&bar](int percent) { bar.Update(percent); });
  if (result != 0) throw CommandError(fmt::format("FX3 download to {} failed ({})", args.target, result));
  bar.Finish();
  Print(options, {{"target", args.target}, {"file", args.file}, {"result", result}},
        fmt::format("downloaded {} to {}\n", args.file, args.target));
  if (interrupt.Requested()) throw Interrupted("interrupted after the download ended: the image is in place");
}

}  // namespace

void AddFx3Command(CLI::App& app, Options& options) {
  static Fx3Args args;
  args = {};  // a shell registers the commands again for each line
  auto* fx3 = app.add_subcommand("fx3", "Put a camera into FX3 program mode, download FX3 firmware");
  fx3->require_subcommand(1);
  auto* mode = fx3->add_subcommand("program-mode", "Restart a camera into the FX3 USB boot loader");
  mode->add_option("index", args.index, "Camera index")->required();
  mode->callback([&options] { ProgramMode(options, args); });
  auto* download = fx3->add_subcommand("download", "Download an FX3 boot image to RAM, I2C EEPROM or SPI flash");
  download->add_option("--target", args.target, "ram, i2c or spi")->check(CLI::IsMember({"ram", "i2c", "spi"}));
  download->add_option("file", args.file, "FX3 boot image (.img)")->required();
  download->callback([&options] { Download(options, args); });
}

}  // namespace oxcam
