/*
 * Holds the helpers shared by every sub-command: they resolve a camera index to an opened device,
 * print a result as JSON or text, and turn failed SDK calls into CommandError.
 */
#include "command.h"

#include <iostream>

namespace oxcam {

std::shared_ptr<OxCamera> Camera(int index, bool open) {
  auto camera = OxInitialCameraDevice(index);
  if (!camera) throw CommandError("no camera at index " + std::to_string(index) + " (see 'oxcam list')");
  if (open && OxOpen(camera) != 0) throw CommandError("cannot open camera " + std::to_string(index));
  return camera;
}

void Print(const Options& options, const nlohmann::json& json, const std::string& text) {
  if (options.json) {
    std::cout << json.dump(2) << "\n";
  } else {
    std::cout << text;
  }
}

void Check(int result, const std::string& what) {
  // Only negative results fail. Zero and positive values pass, and the number is kept in the
  // message.
  if (result < 0) throw CommandError(what + " failed (" + std::to_string(result) + ")");
}

}  // namespace oxcam
