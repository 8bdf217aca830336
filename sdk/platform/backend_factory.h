// The backends this build carries.
#pragma once

#include <memory>

#include "platform/platform_camera_list.h"

std::unique_ptr<Backend> CreateEmulatorBackend();
std::unique_ptr<Backend> CreateNativeBackend();
