// What the legacy tests share: a legacy camera handle over fresh emulated cameras, and what the
// legacy logger "OzLog" writes meanwhile.
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "camemu/device_config.h"
#include "common/legacy_logger.h"
#include "emulated_cameras.h"
#include "mcu/paxs_mcu.h"
#include "orvixsdk/orvixsdk_legacy.h"

// The legacy logger writes on its own thread: a check waits for the line to arrive.
class LegacyLogCapture {
 public:
  explicit LegacyLogCapture(size_t capacity = 512)
      : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(capacity)), logger_(orvix::logging::Legacy()) {
    sink_->set_pattern("%v");
    logger_->sinks().push_back(sink_);
  }
  ~LegacyLogCapture() {
    Settle();
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  bool Contains(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (Has(text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Everything logged so far has reached the sink: a line of our own, logged now, arrives after it.
  void Settle() const {
    if (!logger_->should_log(spdlog::level::err)) return;  // nothing can arrive
    static std::atomic<int> marks{0};  // one count for every capture: each mark is unique
    const std::string mark = kMark + std::to_string(++marks);
    orvix::logging::LegacyError("%s", mark.c_str());
    for (int i = 0; i < 1000 && !Has(mark); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Every line logged so far, once all have arrived.
  std::vector<std::string> Lines() const {
    Settle();
    std::vector<std::string> lines = sink_->last_formatted();
    std::erase_if(lines, [](const std::string& line) { return line.rfind(kMark, 0) == 0; });
    return lines;
  }
  bool Empty() const { return Lines().empty(); }
  // Whether one of `lines` holds `text`.
  static bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

 private:
  static constexpr const char* kMark = "-- settled ";

  bool Has(const std::string& text) const { return Mentions(sink_->last_formatted(), text); }
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};

class LegacyTest : public EmulatedCameras {
 protected:
  void SetUp() override {
    EmulatedCameras::SetUp();
    OcSetLogLevel(0);
  }
  void TearDown() override {
    OcReleaseOrvixCamDevice(cam_);
    cam_ = nullptr;
    EmulatedCameras::TearDown();
  }
  // A new legacy handle over the current devices, opened at `index` (none for -1).
  OrvixCam* Open(int index) {
    OcReleaseOrvixCamDevice(cam_);
    cam_ = OcCreateOrvixCamDevice();
    if (index >= 0) { EXPECT_EQ(OcOpen(cam_, index), 0); }
    return cam_;
  }
  // Replaces the devices by edited presets.
  static void UseDevices(const std::vector<camemu::DeviceConfig>& devices) {
    camemu::World::SetCurrent(camemu::World::Build(devices));
  }
  uint16_t IspRegister(uint16_t reg) { return Device(kPaxi).IspRegister(reg); }
  uint16_t McuRegister(uint16_t reg) { return Device(kPaxs).Mcu().Register(reg); }

  OrvixCam* cam_ = nullptr;
  LegacyLogCapture log_;
};
