// One emulated camera: the device face over its models (FX3 bridge, I2C bus, AP1302 and sensor
// or micro-controller, EEPROM, UVC controls, frame stream). One mutex guards all of them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <string>

#include "camemu/camera.h"
#include "camemu/device_clock.h"
#include "camemu/device_config.h"
#include "camemu/inspector.h"
#include "camemu/usb_boot_device.h"
#include "camera/frame_stream.h"
#include "camera/transfer_log.h"
#include "fx3/bridge_host.h"
#include "fx3boot/fx3_storage.h"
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

class EmulatedCamera final : private BridgeHost, public std::enable_shared_from_this<EmulatedCamera> {
 public:
  // Throws std::runtime_error when the configuration cannot be built. `statePrefix`, when set,
  // names the files that keep the FX3 boot memories across processes.
  EmulatedCamera(const DeviceConfig& config, std::shared_ptr<UsbBus> bus,
                 const std::string& statePrefix = {});
  ~EmulatedCamera() override;
  // Power-up after construction (it needs the shared owner): the FX3 boots from its memory.
  void PowerOn();

  // The camera as the bus shows it now: the instance that enumerated last, not present while the
  // camera is off the bus. Carries out an arrival that has fallen due first.
  std::shared_ptr<Camera> Instance();
  // Carries out an arrival that has fallen due (a restart's or a jump's new device on the bus).
  void Settle();
  // The same, without taking the lock while no arrival is on its way.
  void SettleIfDue() {
    if (arrivalPending_.load(std::memory_order_acquire)) Settle();
  }

  // The device face, for the instance `instance` (camera/camera_instance.h): an instance that is
  // no longer the one on the bus finds the camera gone.
  const UsbIdentity& Identity() const { return config_.identity; }
  bool Attached(uint64_t instance);
  device_clock::Clock::time_point PowerUpTime() const { return powerUp_; }
  Status ControlDataStage(uint64_t instance, uint8_t request, uint8_t unitId, uint8_t selector,
                          std::span<uint8_t> data);
  void ControlStatusStage();
  uvc::RequestError LastRequestError() const;
  // The oldest control change the status endpoint has not yet sent, while `instance` is on the bus.
  std::optional<ControlChange> TakeControlChange(uint64_t instance);
  std::vector<MediaType> MediaTypes() const { return config_.mediaTypes; }
  Status OpenStream(uint64_t instance);
  void CloseStream(uint64_t instance);
  Status StartStream(uint64_t instance, size_t mediaTypeIndex);
  void StopStream(uint64_t instance);
  FrameResult ReadFrame(uint64_t instance, std::span<uint8_t> dst, std::chrono::milliseconds timeout);
  FrameView AcquireFrame(uint64_t instance, std::chrono::milliseconds timeout);
  void ReleaseFrame(uint64_t instance);
  Inspector& Inspect() { return inspector_; }

 private:
  friend class Inspector;
  using Clock = FrameStream::Clock;
  enum class Arrival { None, Camera, BootLoader, Program };

  // BridgeHost, called with the mutex held.
  void EnterProgramMode() override;
  void Reenumerate() override;
  bool SetIspResetLine(uint8_t level) override;
  bool SetOspFlag(uint8_t flag) override;
  void FrameStamp(uint32_t& frames, uint32_t& timestampMs) override;

  bool PresentLocked() const { return !unplugged_ && !programMode_ && arrival_ == Arrival::None; }
  bool AttachedLocked(uint64_t instance) const { return PresentLocked() && instance == instance_; }
  void SettleLocked();
  // Keeps arrivalPending_ and the bus's count of cameras on their way back in step.
  void SetArrivalPendingLocked(bool pending);
  // What comes up on the bus once the re-enumeration time has passed.
  void ArriveLaterLocked(Arrival what, std::unique_ptr<Fx3Program> program = nullptr);
  // Held in reset or in its boot-strap loader, the chip in front of the sensor sends no picture.
  bool PictureHaltedLocked() const;
  // The device's answer to one control request, or the fault armed for it.
  Status AnswerLocked(uint8_t request, uint8_t unitId, uint8_t selector, std::span<uint8_t> data);
  void ApplyTimingLocked();
  Clock::time_point TransferDoneLocked();
  void StartLocked(size_t mediaTypeIndex);  // throws what the frame source throws
  void StopLocked();
  // Off the bus: the stream stops and every handle of the host goes stale.
  void LeaveBus();
  // What an acknowledged request left for after its status stage.
  void DepartLocked();
  void SyncFrames(Clock::time_point now);
  // The newest frame not yet read, rendered but not yet handed out.
  FrameView WaitFrameLocked(std::unique_lock<std::mutex>& lock, uint64_t instance,
                            std::chrono::milliseconds timeout);
  void DeliveredLocked(uint64_t sequence);
  void OnBootLoaderJump(const Fx3Program& program);
  // What the FX3 does at power-up: boot the image in its boot memory, or its USB boot loader.
  void BootFx3Locked();
  void RunFx3ProgramLocked(const Fx3Program& program);
  void AttachBootLoaderLocked();
  void DetachBootDevicesLocked();
  // Puts a boot device on the bus behind a face whose transfers this camera counts and faults.
  std::shared_ptr<UsbBootDevice> AttachBootDeviceLocked(std::shared_ptr<UsbBootDevice> device);
  // Counts one boot control transfer; the effect of an armed fault it meets.
  std::optional<TransferEffect> RecordBootTransfer(const ControlSetup& setup);
  Fx3Memory Fx3BootSource() const;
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
  uvc::RequestError requestError_ = uvc::RequestError::None;  // why the last control request stalled
  TransferLog transfers_;
  DeviceTiming timing_;
  Clock::time_point pipeFree_{};  // when the control pipe is free for the next transfer
  Inspector inspector_{*this};

  std::shared_ptr<Fx3Storage> fx3Storage_;
  std::shared_ptr<Fx3BootLoader> bootLoader_;
  std::shared_ptr<Fx3FlashProgrammer> flashProgrammer_;
  // What the bus holds of the two: faces that count their transfers with this camera's.
  std::shared_ptr<UsbBootDevice> bootLoaderFace_;
  std::shared_ptr<UsbBootDevice> flashProgrammerFace_;

  FrameStream stream_;
  // The source of the frame an instance's host reads in place; a stale instance's until it lets go.
  // The frame source each instance holds a frame of, in place; few entries, and the vector keeps
  // its capacity so that lending a frame allocates nothing.
  using HeldFrames = std::vector<std::pair<uint64_t, std::shared_ptr<FrameSource>>>;
  HeldFrames held_;
  HeldFrames::iterator HeldBy(uint64_t instance);
  size_t mediaTypeIndex_ = 0;
  uint64_t framesSynced_ = 0;  // frames of this stream already counted by the ISP/MCU
  bool freeRunning_;
  bool streamOpen_ = false;
  bool unplugged_;
  bool inUse_;
  bool programMode_ = false;
  enum class Departure { None, Restart, ProgramMode };
  Departure departure_ = Departure::None;  // the camera leaves the bus once the host has the answer
  // Off the bus until `arrivalDue_`, then the camera again (Camera), the FX3 boot loader or the
  // program the boot loader jumped to.
  Arrival arrival_ = Arrival::None;
  Clock::time_point arrivalDue_{};
  std::atomic<bool> arrivalPending_{false};  // arrival_ is not None, readable without the lock
  std::unique_ptr<Fx3Program> arrivingProgram_;
  uint64_t instance_ = 1;  // the enumeration the camera is on the bus as; a new one at each departure
  std::weak_ptr<Camera> current_;  // the host's view of instance_, while anyone holds it
};

}  // namespace camemu
