// One emulated camera: the device face over its models (FX3 bridge, I2C bus, AP1302 and sensor
// or micro-controller, EEPROM, UVC controls, frame stream). One mutex guards all of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "camemu/camera.h"
#include "camemu/device_clock.h"
#include "camemu/device_config.h"
#include "camemu/inspector.h"
#include "camera/frame_stream.h"
#include "camera/transfer_log.h"
#include "fx3/bridge_host.h"
#include "i2c/i2c_bus.h"
#include "uvc/uvc_controls.h"

namespace camemu {

class Ap1302;
class ArSensor;
class BootdataEeprom;
class Fx3BootLoader;
class Fx3Bridge;
class Fx3FlashProgrammer;
class Fx3Storage;
class PaxsMcu;
class UsbBus;
struct Fx3Program;

class EmulatedCamera final : public Camera,
                             private BridgeHost,
                             public std::enable_shared_from_this<EmulatedCamera> {
 public:
  // Throws std::runtime_error when the configuration cannot be built. `statePrefix`, when set,
  // names the files that keep the FX3 boot memories across processes.
  EmulatedCamera(const DeviceConfig& config, std::shared_ptr<UsbBus> bus,
                 const std::string& statePrefix = {});
  ~EmulatedCamera() override;
  // Power-up after construction (it needs the shared owner): the FX3 boots from its memory.
  void PowerOn();

  const UsbIdentity& Identity() const override { return config_.identity; }
  bool Present() const override;
  device_clock::Clock::time_point PowerUpTime() const override { return powerUp_; }
  Status ControlDataStage(uint8_t request, uint8_t unitId, uint8_t selector,
                          std::span<uint8_t> data) override;
  void ControlStatusStage() override;
  std::vector<MediaType> MediaTypes() const override { return config_.mediaTypes; }
  Status OpenStream() override;
  void CloseStream() override;
  Status StartStream(size_t mediaTypeIndex) override;
  void StopStream() override;
  FrameResult ReadFrame(std::span<uint8_t> dst, std::chrono::milliseconds timeout) override;
  FrameView AcquireFrame(std::chrono::milliseconds timeout) override;
  void ReleaseFrame() override;
  Inspector& Inspect() override { return inspector_; }

 private:
  friend class Inspector;
  using Clock = FrameStream::Clock;

  // BridgeHost, called with the mutex held.
  void EnterProgramMode() override;
  void Reenumerate() override;
  bool SetIspResetLine(uint8_t level) override;
  bool SetOspFlag(uint8_t flag) override;
  void FrameStamp(uint32_t& frames, uint32_t& timestampMs) override;

  bool PresentLocked() const { return !unplugged_ && !programMode_; }
  // Held in reset or in its boot-strap loader, the chip in front of the sensor sends no picture.
  bool PictureHaltedLocked() const;
  void ApplyTimingLocked();
  Clock::time_point TransferDoneLocked();
  void StartLocked(size_t mediaTypeIndex);  // throws what the frame source throws
  void StopLocked();
  void LeaveBus();
  // What an acknowledged request left for after its status stage.
  void DepartLocked();
  void SyncFrames(Clock::time_point now);
  // The newest frame not yet read, rendered but not yet handed out.
  FrameView WaitFrameLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout);
  void DeliveredLocked(uint64_t sequence);
  void OnBootLoaderJump(const Fx3Program& program);
  // What the FX3 does at power-up: boot the image in its boot memory, or its USB boot loader.
  void BootFx3Locked();
  void RunFx3ProgramLocked(const Fx3Program& program);
  void AttachBootLoaderLocked();
  void DetachBootDevicesLocked();
  bool BootdataPresent() const;
  frames::ImageControls CurrentImageControls() const;

  const DeviceConfig config_;
  const std::shared_ptr<UsbBus> usbBus_;
  const Clock::time_point powerUp_ = device_clock::Now();
  mutable std::mutex mutex_;
  std::condition_variable frameWake_;

  std::unique_ptr<ArSensor> sensor_;
  std::unique_ptr<BootdataEeprom> eeprom_;
  std::unique_ptr<Ap1302> isp_;
  std::unique_ptr<PaxsMcu> mcu_;
  I2cBus i2c_;
  std::unique_ptr<Fx3Bridge> bridge_;
  UvcControls controls_;
  TransferLog transfers_;
  DeviceTiming timing_;
  Clock::time_point pipeFree_{};  // when the control pipe is free for the next transfer
  Inspector inspector_{*this};

  std::shared_ptr<Fx3Storage> fx3Storage_;
  std::shared_ptr<Fx3BootLoader> bootLoader_;
  std::shared_ptr<Fx3FlashProgrammer> flashProgrammer_;

  FrameStream stream_;
  std::shared_ptr<FrameSource> held_;  // the source of the frame the host reads in place
  size_t mediaTypeIndex_ = 0;
  uint64_t framesSynced_ = 0;  // frames of this stream already counted by the ISP/MCU
  bool freeRunning_;
  bool streamOpen_ = false;
  bool unplugged_;
  bool inUse_;
  bool programMode_ = false;
  enum class Departure { None, Restart, ProgramMode };
  Departure departure_ = Departure::None;  // the camera leaves the bus once the host has the answer
};

}  // namespace camemu
