// Random requests of every shape: the models answer or stall, never crash, and stay usable.
#include <gtest/gtest.h>

#include <random>

#include "camemu/inspector.h"
#include "device_requests.h"

namespace camemu::test {
namespace {

TEST(Robustness, RandomRequestsLeaveEveryPresetWorking) {
  DrivenClock clock;  // 60000 transfers of device time, none of it waited for
  // A fixed seed makes the whole request sequence the same on every run, so a failure can be
  // replayed.
  std::mt19937 random(20240715);
  const uint8_t requests[] = {uvc::kSetCur, uvc::kGetCur, uvc::kGetMin, uvc::kGetMax,
                              uvc::kGetRes, uvc::kGetLen, uvc::kGetInfo, uvc::kGetDef, 0x00};
  // Lengths sit at zero and at one either side of 256 and 512.
  const size_t lengths[] = {0, 1, 2, 4, 5, 8, 16, 255, 256, 257, 511, 512, 513};
  for (const char* preset : {"paxi", "paxs", "uvc"}) {
    auto world = World::Load(preset);
    auto camera = world->Cameras().at(0);
    for (int i = 0; i < 20000; ++i) {
      std::vector<uint8_t> data(lengths[random() % std::size(lengths)]);
      for (uint8_t& b : data) b = static_cast<uint8_t>(random());
      // Mostly well-formed generic I2C headers, so that requests reach the devices.
      if (data.size() >= 256 && random() % 2) {
        // Picks one of three addresses, the first with odds 1/2 and the other two 1/4 each, and
        // shifts it left over a random low bit.
        data[0] = static_cast<uint8_t>((random() % 2 ? 0x3D : random() % 2 ? 0x54 : 0x48) << 1 |
                                       random() % 2);
        // The second byte is 1, 2 or 4.
        data[1] = static_cast<uint8_t>(1 << (random() % 3));
      }
      uint8_t unit = static_cast<uint8_t>(random() % 5);
      uint8_t selector = static_cast<uint8_t>(random() % 14);
      camera->ControlRequest(requests[random() % std::size(requests)], unit, selector, data);
      // A request may take the camera off the bus; after the power cycle the handle is fetched
      // from the world again instead of reused.
      if (!camera->Present()) {
        camera->Inspect().PowerCycle();
        camera = world->Cameras().at(0);
      }
    }
    // Whatever state the loop ended in, a final power cycle must bring back a present camera that
    // answers a brightness read.
    camera->Inspect().PowerCycle();
    camera = world->Cameras().at(0);
    EXPECT_TRUE(camera->Present()) << preset;
    std::vector<uint8_t> brightness(2);
    EXPECT_EQ(camera->ControlRequest(uvc::kGetCur, uvc::kProcessingUnitId, uvc::kPuBrightness,
                                     brightness),
              Status::Ok)
        << preset;
    if (std::string(preset) == "paxi") {
      EXPECT_EQ(WindowRead(*camera, 0x0000), 0x0265);
    }
  }
}

}  // namespace
}  // namespace camemu::test
