// The native Linux backend over a given sysfs and /dev tree and device layer (tests redirect
// all three).
#pragma once

#include <filesystem>
#include <memory>

#include "platform/linux/video_device_io.h"
#include "platform/platform_camera_list.h"

std::unique_ptr<Backend> CreateV4L2Backend(std::filesystem::path sysfsRoot, std::filesystem::path devRoot,
                                           std::shared_ptr<VideoDeviceIo> io);
