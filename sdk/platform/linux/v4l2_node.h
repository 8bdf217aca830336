// Where one V4L2 video node lives.
#pragma once

#include <filesystem>
#include <string>

struct V4L2Node {
  std::string devicePath;               // <dev>/videoN
  std::filesystem::path sysfsDirectory;  // <sysfs>/class/video4linux/videoN
  std::filesystem::path sysfsRoot;       // walks of the sysfs tree stay below it
};
