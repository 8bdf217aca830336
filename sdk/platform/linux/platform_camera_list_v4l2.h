// The V4L2 capture nodes of the system, as camera records: identity from sysfs, capture check
// through the node itself.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/v4l2_node.h"
#include "platform/linux/video_device_io.h"
#include "platform/platform_camera_list.h"

inline constexpr const char* kDefaultSysfsRoot = "/sys";
inline constexpr const char* kDefaultDevRoot = "/dev";

class PlatformCameraListV4L2 : public PlatformCameraList {
 public:
  explicit PlatformCameraListV4L2(std::filesystem::path sysfsRoot = kDefaultSysfsRoot,
                                  std::filesystem::path devRoot = kDefaultDevRoot,
                                  std::shared_ptr<VideoDeviceIo> io = SystemVideoDeviceIo());

  int Enumerate(std::vector<CameraDeviceInfo>& out) override;
  std::shared_ptr<PlatformDevice> GetActivate(int index) override;

 private:
  std::filesystem::path sysfsRoot_;
  std::filesystem::path devRoot_;
  std::shared_ptr<VideoDeviceIo> io_;
  std::vector<V4L2Node> nodes_;  // of the last enumeration, by record index
};

// The sysfs folder of the video node a record's path names (<dev>/videoN), if it names one.
std::optional<std::filesystem::path> NodeDirectoryOf(const std::string& devicePath,
                                                     const std::filesystem::path& sysfsRoot,
                                                     const std::filesystem::path& devRoot);
