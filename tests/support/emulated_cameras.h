// Fixture for end-to-end tests through the public API against emulated cameras.
//
// Every test starts with a fresh set of emulated cameras (default: paxi, paxs, uvc) so that no
// register, fault or stream state leaks between tests. The SDK chooses its backend once per
// process; the environment is set before the first SDK call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "camemu/inspector.h"
#include "camemu/world.h"
#include "orvixsdk/orvixsdk.h"

class EmulatedCameras : public ::testing::Test {
 protected:
  static constexpr int kPaxi = 0;
  static constexpr int kPaxs = 1;
  static constexpr int kUvc = 2;

  explicit EmulatedCameras(std::string presets = "paxi,paxs,uvc") : presets_(std::move(presets)) {}

  static void SetUpTestSuite() {
    ::setenv("ORVIXSDK_CAMEMU", "paxi,paxs,uvc", 0);
    ::setenv("ORVIXSDK_CONFIG_PATH", ORVIXSDK_SOURCE_DIR "/config", 1);
  }

  void SetUp() override { camemu::World::SetCurrent(camemu::World::Load(presets_)); }
  void TearDown() override { camemu::World::SetCurrent(nullptr); }

  // The camera at a discovery index, created and (by default) opened.
  std::shared_ptr<OxCamera> Camera(int index, bool open = true) {
    auto camera = OxInitialCameraDevice(index);
    if (camera && open) {
      EXPECT_EQ(OxOpen(camera), 0);
    }
    return camera;
  }

  // The emulator's own view of the camera at a bus position.
  camemu::Inspector& Device(int index) {
    return camemu::World::Current()->Cameras().at(static_cast<size_t>(index))->Inspect();
  }

 private:
  std::string presets_;
};
