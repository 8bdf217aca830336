#include "camera/emulated_camera.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "ap1302/ap1302.h"
#include "camemu/device_clock.h"
#include "camemu/fx3_firmware.h"
#include "camemu/uvc_protocol.h"
#include "camera/boot_images.h"
#include "camera/camera_instance.h"
#include "eeprom/bootdata_eeprom.h"
#include "eeprom/profile_flag.h"
#include "fx3/fx3_bridge.h"
#include "frames/device_image_controls.h"
#include "fx3boot/fx3_boot_devices.h"
#include "fx3boot/fx3_storage.h"
#include "mcu/paxs_mcu.h"
#include "sensor/ar_sensor.h"
#include "sensor/sensor_chips.h"
#include "world/usb_bus.h"

namespace camemu {

namespace {

// Output format codes of the ISP and the micro-controller: 0x50 YUV 4:2:2, 0x01 MJPG.
uint8_t OutputFormatCode(PixelFormat format) {
  switch (format) {
    case PixelFormat::YUY2:
    case PixelFormat::UYVY:
      return 0x50;
    case PixelFormat::MJPG:
      return 0x01;
    case PixelFormat::NV12:
      return 0x40;
    case PixelFormat::RGB24:
      return 0x20;
  }
  return 0;
}

// A boot device as the bus shows it: its transfers count with those of the camera it belongs to
// and meet that camera's armed faults.
class CountedBootDevice final : public UsbBootDevice {
 public:
  using Gate = std::function<std::optional<TransferEffect>(const ControlSetup&)>;
  CountedBootDevice(std::shared_ptr<UsbBootDevice> device, Gate gate)
      : device_(std::move(device)), gate_(std::move(gate)) {}

  uint16_t VendorId() const override { return device_->VendorId(); }
  uint16_t ProductId() const override { return device_->ProductId(); }
  std::string ProductName() const override { return device_->ProductName(); }
  bool Present() const override { return device_->Present(); }
  Status ControlTransfer(const ControlSetup& setup, std::span<uint8_t> data, size_t& transferred) override {
    transferred = 0;
    const auto effect = gate_(setup);
    if (!effect) return device_->ControlTransfer(setup, data, transferred);
    switch (*effect) {
      case TransferEffect::Unplug:
        return Status::Gone;
      case TransferEffect::Busy:
        return Status::Busy;
      case TransferEffect::Short: {
        // A read whose data stage ends after half the bytes; a write cut short is not taken.
        if ((setup.bmRequestType & 0x80) == 0) return Status::Short;
        const Status status = device_->ControlTransfer(setup, data, transferred);
        transferred /= 2;
        return status == Status::Ok ? Status::Short : status;
      }
      default:
        return Status::Stall;
    }
  }

 private:
  std::shared_ptr<UsbBootDevice> device_;
  Gate gate_;
};

// The camera as its descriptors show it at its link's speed.
DeviceConfig AtItsSpeed(DeviceConfig config) {
  config.mediaTypes = OfferedAtSpeed(config.mediaTypes, config.identity.speed);
  return config;
}

}  // namespace

EmulatedCamera::EmulatedCamera(const DeviceConfig& config, std::shared_ptr<UsbBus> bus,
                               const std::string& statePrefix)
    : config_(AtItsSpeed(config)),
      usbBus_(std::move(bus)),
      controls_(config.controls),
      timing_(config.timing),
      freeRunning_(config.freeRunning),
      unplugged_(config.faults.unplugged),
      inUse_(config.faults.inUse) {
  if (config.family == Family::Uvc) return;
  const SensorChip* chip = FindSensorChip(config.sensor.chip);
  if (!chip) throw std::runtime_error("unknown sensor chip '" + config.sensor.chip + "'");
  sensor_ = std::make_unique<ArSensor>(*chip, config.sensor.customerId, config.sensor.fuseId);
  if (config.family == Family::Paxi) {
    eeprom_ = std::make_unique<BootdataEeprom>(PaxiEepromImage(config));
    isp_ =
        std::make_unique<Ap1302>(std::map<uint8_t, ArSensor*>{{config.sensor.id, sensor_.get()}});
    isp_->SetBusyForever(config.faults.ispBusy);
    isp_->Boot(BootdataPresent(), true);
    i2c_.Attach(Ap1302::kI2cAddress, isp_.get());
    i2c_.Attach(BootdataEeprom::kLowerAddress, &eeprom_->Block(0));
    i2c_.Attach(BootdataEeprom::kUpperAddress, &eeprom_->Block(1));
  } else {
    PaxsMcuConfig mcu;
    mcu.chipId = chip->chipId;
    mcu.customerId = config.sensor.customerId;
    mcu.bslPassword = config.mcuPassword;
    mcu.flash = PaxsFlashImage(config);
    mcu_ = std::make_unique<PaxsMcu>(std::move(mcu));
    if (config.faults.sidCheckBusy) mcu_->SetSidCheckBusyReads(PaxsMcu::kForever);
    i2c_.Attach(PaxsMcu::kI2cAddress, mcu_.get());
  }
  // The board leaves the factory with a camera firmware of the configured version.
  Fx3Storage::Config storage;
  storage.eepromSize = config.fx3.eepromSize;
  storage.spiFlashSize = config.fx3.spiFlashSize;
  auto& factory = config.fx3.bootSource == Fx3BootConfig::Source::SpiFlash ? storage.spiFlash
                                                                           : storage.eeprom;
  factory = BuildCameraFirmwareImage(config.firmware);
  storage.statePrefix = statePrefix;
  try {
    fx3Storage_ = std::make_shared<Fx3Storage>(std::move(storage));
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("FX3 boot memory: ") + e.what());
  }
  ApplyTimingLocked();
  for (const TransferFault& fault : config.faults.failTransfers) transfers_.Arm(fault);
}

void EmulatedCamera::ApplyTimingLocked() {
  if (sensor_) sensor_->SetOtpLoadTime(timing_.otpLoad);
  if (eeprom_) eeprom_->SetWriteCycle(timing_.eepromWrite);
  if (isp_) isp_->SetTiming({timing_.sensorAccess, timing_.ispWake, timing_.ispBoot});
}

// The transfers of one device go over its control pipe one after another.
EmulatedCamera::Clock::time_point EmulatedCamera::TransferDoneLocked() {
  using std::chrono::milliseconds;
  Clock::duration time = timing_.transfer;
  if (time == Clock::duration::zero()) time = config_.identity.speed >= 2 ? milliseconds(1) : milliseconds(3);
  pipeFree_ = std::max(device_clock::Now(), pipeFree_) + time;
  return pipeFree_;
}

void EmulatedCamera::PowerOn() {
  if (!fx3Storage_) return;
  std::lock_guard lock(mutex_);
  BootFx3Locked();
}

EmulatedCamera::~EmulatedCamera() = default;

bool EmulatedCamera::Attached(uint64_t instance) {
  std::lock_guard lock(mutex_);
  SettleLocked();
  return AttachedLocked(instance);
}

std::shared_ptr<Camera> EmulatedCamera::Instance() {
  std::lock_guard lock(mutex_);
  SettleLocked();
  std::shared_ptr<Camera> instance = current_.lock();
  if (!instance) {
    instance = std::make_shared<CameraInstance>(shared_from_this(), instance_);
    current_ = instance;
  }
  return instance;
}

void EmulatedCamera::Settle() {
  std::lock_guard lock(mutex_);
  SettleLocked();
}

void EmulatedCamera::SettleLocked() {
  if (arrival_ == Arrival::None) {
    SetArrivalPendingLocked(false);
    return;
  }
  if (device_clock::Now() < arrivalDue_) return;
  SetArrivalPendingLocked(false);
  usbBus_->CameraMoved();
  switch (std::exchange(arrival_, Arrival::None)) {
    case Arrival::BootLoader:
      AttachBootLoaderLocked();
      break;
    case Arrival::Program: {
      const std::unique_ptr<Fx3Program> program = std::move(arrivingProgram_);
      RunFx3ProgramLocked(*program);
      break;
    }
    case Arrival::Camera:  // the restarted firmware enumerates again
    case Arrival::None:
      break;
  }
}

void EmulatedCamera::SetArrivalPendingLocked(bool pending) {
  if (arrivalPending_.exchange(pending, std::memory_order_acq_rel) != pending) usbBus_->ArrivalPending(pending);
}

void EmulatedCamera::ArriveLaterLocked(Arrival what, std::unique_ptr<Fx3Program> program) {
  arrival_ = what;
  arrivalDue_ = device_clock::Now() + timing_.reenumerate;
  SetArrivalPendingLocked(true);
  arrivingProgram_ = std::move(program);
}

bool EmulatedCamera::BootdataPresent() const {
  uint8_t version = eeprom_->Bytes(0, 1)[0];
  return version == 2 || version == 3;
}

Status EmulatedCamera::ControlDataStage(uint64_t instance, uint8_t request, uint8_t unitId,
                                        uint8_t selector, std::span<uint8_t> data) {
  std::unique_lock lock(mutex_);
  DepartLocked();  // a host that skipped the last status stage still sees the restart
  SettleLocked();
  if (!AttachedLocked(instance)) return Status::Gone;
  // The device answers when the transfer is over.
  const Clock::time_point done = TransferDoneLocked();
  lock.unlock();
  device_clock::WaitUntil(done);
  lock.lock();
  if (!AttachedLocked(instance)) return Status::Gone;
  SyncFrames(device_clock::Now());
  const Status status = AnswerLocked(request, unitId, selector, data);
  // An I2C device that did not acknowledge at first (an EEPROM in its write cycle) kept the
  // bridge polling it: the answer comes once it took the transaction.
  const Clock::time_point i2cDone = i2c_.TakeReadyWait();
  if (i2cDone > device_clock::Now()) {
    pipeFree_ = std::max(pipeFree_, i2cDone);
    lock.unlock();
    device_clock::WaitUntil(i2cDone);
  }
  return status;
}

uvc::RequestError EmulatedCamera::LastRequestError() const {
  std::lock_guard lock(mutex_);
  return requestError_;
}

Status EmulatedCamera::AnswerLocked(uint8_t request, uint8_t unitId, uint8_t selector,
                                    std::span<uint8_t> data) {
  using uvc::RequestError;
  const bool extensionUnit = unitId == uvc::kExtensionUnitId && bridge_;
  if (!extensionUnit && unitId != uvc::kProcessingUnitId && unitId != uvc::kCameraTerminalId) {
    requestError_ = RequestError::InvalidUnit;
    return Status::Stall;
  }
  const TransferKey key{extensionUnit ? TransferKind::ExtensionUnit : TransferKind::StandardControl,
                        selector, request == uvc::kSetCur ? TransferDirection::Set : TransferDirection::Get,
                        extensionUnit ? uint8_t{0} : unitId};
  const auto answer = [&](std::span<uint8_t> bytes) {
    if (!extensionUnit) {
      const Status status = controls_.Request(request, unitId, selector, bytes);
      requestError_ = controls_.LastError();
      return status;
    }
    // The bridge's vendor commands say no more than that they refuse.
    const Status status = bridge_->Request(request, selector, bytes);
    requestError_ = status == Status::Ok ? RequestError::None : RequestError::InvalidRequest;
    return status;
  };
  const auto effect = transfers_.Record(key);
  if (!effect) return answer(data);
  switch (*effect) {
    case TransferEffect::Unplug:
      LeaveBus();
      unplugged_ = true;
      return Status::Gone;
    case TransferEffect::Busy:
      requestError_ = RequestError::NotReady;
      return Status::Busy;
    case TransferEffect::Short: {
      // A read whose data stage ends after half the bytes; a write cut short is not taken.
      if (request == uvc::kSetCur) return Status::Short;
      std::vector<uint8_t> whole(data.begin(), data.end());
      if (const Status status = answer(whole); status != Status::Ok) return status;
      std::copy_n(whole.begin(), data.size() / 2, data.begin());
      return Status::Short;
    }
    default:
      requestError_ = RequestError::InvalidRequest;
      return Status::Stall;
  }
}

Status EmulatedCamera::OpenStream(uint64_t instance) {
  std::lock_guard lock(mutex_);
  SettleLocked();
  if (!AttachedLocked(instance)) return Status::Gone;
  if (inUse_) return Status::Busy;
  streamOpen_ = true;
  return Status::Ok;
}

void EmulatedCamera::CloseStream(uint64_t instance) {
  std::lock_guard lock(mutex_);
  if (instance != instance_) return;  // its stream ended as it left the bus
  StopLocked();
  streamOpen_ = false;
}

Status EmulatedCamera::StartStream(uint64_t instance, size_t mediaTypeIndex) {
  std::lock_guard lock(mutex_);
  SettleLocked();
  if (!AttachedLocked(instance)) return Status::Gone;
  if (!streamOpen_ || mediaTypeIndex >= config_.mediaTypes.size()) return Status::Stall;
  try {
    StartLocked(mediaTypeIndex);
  } catch (const std::exception&) {
    StopLocked();
    return Status::Stall;
  }
  return Status::Ok;
}

void EmulatedCamera::StartLocked(size_t mediaTypeIndex) {
  SyncFrames(device_clock::Now());
  const MediaType& type = config_.mediaTypes[mediaTypeIndex];
  stream_.Start(type, freeRunning_, device_clock::Now(), timing_.streamStart);
  mediaTypeIndex_ = mediaTypeIndex;
  framesSynced_ = 0;
  uint8_t code = OutputFormatCode(type.format);
  if (isp_) {
    isp_->SetOutputFormat(type.width, type.height, code);
    isp_->SetStandby(false);
  }
  if (mcu_) mcu_->SetOutputFormat(type.width, type.height, code);
  frameWake_.notify_all();
}

void EmulatedCamera::StopStream(uint64_t instance) {
  std::lock_guard lock(mutex_);
  if (instance != instance_) return;
  StopLocked();
}

void EmulatedCamera::StopLocked() {
  if (!stream_.Active()) return;
  SyncFrames(device_clock::Now());
  stream_.Stop();
  if (isp_) isp_->SetStandby(true);
  if (mcu_) mcu_->SetStandby(true);
  frameWake_.notify_all();
}

// Lets the ISP and the micro-controller count the frames that went out since the last look.
void EmulatedCamera::SyncFrames(Clock::time_point now) {
  if (!stream_.Active()) return;
  uint64_t produced = stream_.Produced(now);
  if (produced <= framesSynced_) return;
  if (isp_) isp_->CountFrames(produced - framesSynced_);
  if (mcu_) {
    for (uint64_t n = framesSynced_; n < produced; ++n) {
      auto stamp = stream_.DueTime(n) - powerUp_;
      mcu_->CountFrame(std::chrono::duration_cast<std::chrono::microseconds>(stamp).count());
    }
  }
  framesSynced_ = produced;
}

FrameView EmulatedCamera::WaitFrameLocked(std::unique_lock<std::mutex>& lock, uint64_t instance,
                                           std::chrono::milliseconds timeout) {
  const auto deadline = device_clock::Now() + timeout;
  SettleLocked();
  if (!AttachedLocked(instance)) return {{Status::Gone}};
  if (!stream_.Active()) return {{Status::NotStreaming}};
  // The source renders into the buffer the host holds.
  if (const auto held = HeldBy(instance); held != held_.end() && held->second == stream_.Source()) {
    return {{Status::Busy}};
  }
  bool dropped = false;  // this read's frame never comes
  if (const auto effect = transfers_.Record({TransferKind::Frame, 0})) {
    switch (*effect) {
      case TransferEffect::Unplug:
        LeaveBus();
        unplugged_ = true;
        return {{Status::Gone}};
      case TransferEffect::Busy:
        return {{Status::Busy}};
      case TransferEffect::End:
        StopLocked();
        return {{Status::NotStreaming}};
      case TransferEffect::Drop:
        dropped = true;
        break;
      default:
        return {{Status::Stall}};
    }
  }
  for (;;) {
    if (!AttachedLocked(instance)) return {{Status::Gone}};
    if (!stream_.Active()) return {{Status::NotStreaming}};
    auto now = device_clock::Now();
    const bool halted = PictureHaltedLocked();
    // What falls due while the picture is halted never comes, not even after the release.
    if (halted && !freeRunning_) {
      if (auto missed = stream_.Ready(now)) stream_.Delivered(*missed);
    }
    if (auto sequence = dropped || halted ? std::nullopt : stream_.Ready(now)) {
      std::span<const uint8_t> frame = stream_.Render(*sequence, CurrentImageControls());
      if (frame.empty()) return {{Status::Stall}};
      const auto start = std::chrono::duration_cast<std::chrono::microseconds>(stream_.DueTime(*sequence) - powerUp_);
      // Paced, the frame was complete when it fell due, however late the host reads it.
      const auto completed = freeRunning_ ? now : stream_.DueTime(*sequence);
      return {{Status::Ok, frame.size(), *sequence, static_cast<uint64_t>(start.count()), completed}, frame};
    }
    if (now >= deadline) return {{Status::Timeout}};
    const bool nothingDue = dropped || (halted && freeRunning_);
    const auto until = nothingDue ? deadline : std::min(deadline, stream_.DueTime(stream_.Produced(now)));
    if (device_clock::Driven()) {
      device_clock::WaitUntil(until);  // the host waits: device time passes
    } else {
      frameWake_.wait_until(lock, until);
    }
  }
}

bool EmulatedCamera::PictureHaltedLocked() const {
  return (isp_ && isp_->InReset()) || (mcu_ && mcu_->InBootLoader());
}

void EmulatedCamera::DeliveredLocked(uint64_t sequence) {
  stream_.Delivered(sequence);
  SyncFrames(device_clock::Now());
}

FrameResult EmulatedCamera::ReadFrame(uint64_t instance, std::span<uint8_t> dst,
                                      std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  FrameView view = WaitFrameLocked(lock, instance, timeout);
  if (view.result.status != Status::Ok) return view.result;
  if (dst.size() < view.data.size()) return {Status::TooSmall, view.data.size(), view.result.sequence};
  std::memcpy(dst.data(), view.data.data(), view.data.size());
  DeliveredLocked(view.result.sequence);
  return view.result;
}

FrameView EmulatedCamera::AcquireFrame(uint64_t instance, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  FrameView view = WaitFrameLocked(lock, instance, timeout);
  if (view.result.status != Status::Ok) return view;
  if (const auto held = HeldBy(instance); held != held_.end()) {
    held->second = stream_.Source();
  } else {
    held_.emplace_back(instance, stream_.Source());
  }
  DeliveredLocked(view.result.sequence);
  return view;
}

void EmulatedCamera::ReleaseFrame(uint64_t instance) {
  std::shared_ptr<FrameSource> released;
  {
    std::lock_guard lock(mutex_);
    if (const auto held = HeldBy(instance); held != held_.end()) {
      released = std::move(held->second);
      held_.erase(held);
    }
  }
  frameWake_.notify_all();
}

EmulatedCamera::HeldFrames::iterator EmulatedCamera::HeldBy(uint64_t instance) {
  return std::find_if(held_.begin(), held_.end(), [instance](const auto& held) { return held.first == instance; });
}

// The picture follows the controls where the camera keeps them: the ISP or the
// micro-controller of the own families, the standard controls of any other camera.
frames::ImageControls EmulatedCamera::CurrentImageControls() const {
  if (isp_) return frames::Ap1302ImageControls(*isp_);
  if (mcu_) return frames::PaxsMcuImageControls(*mcu_);
  return frames::UvcImageControls(controls_);
}

void EmulatedCamera::LeaveBus() {
  usbBus_->CameraMoved();
  StopLocked();
  streamOpen_ = false;
  ++instance_;
  current_.reset();
  frameWake_.notify_all();
}

void EmulatedCamera::ControlStatusStage() {
  std::lock_guard lock(mutex_);
  DepartLocked();
}

std::optional<ControlChange> EmulatedCamera::TakeControlChange(uint64_t instance) {
  std::lock_guard lock(mutex_);
  if (!AttachedLocked(instance)) return std::nullopt;
  return controls_.TakeChange();
}

void EmulatedCamera::DepartLocked() {
  const Departure departure = std::exchange(departure_, Departure::None);
  switch (departure) {
    case Departure::ProgramMode:
      LeaveBus();
      programMode_ = true;
      ArriveLaterLocked(Arrival::BootLoader);
      break;
    case Departure::Restart:
      LeaveBus();
      ArriveLaterLocked(Arrival::Camera);
      break;
    case Departure::None:
      break;
  }
}

// The firmware acknowledges these requests and only then restarts.
void EmulatedCamera::EnterProgramMode() { departure_ = Departure::ProgramMode; }

void EmulatedCamera::AttachBootLoaderLocked() {
  programMode_ = true;
  // A fresh boot loader each time: the ROM starts with empty RAM.
  std::weak_ptr<EmulatedCamera> self = weak_from_this();
  bootLoader_ =
      std::make_shared<Fx3BootLoader>(kFx3BootLoaderProductId, [self](const Fx3Program& program) {
        if (auto camera = self.lock()) {
          camera->OnBootLoaderJump(program);
        }
      });
  bootLoaderFace_ = AttachBootDeviceLocked(bootLoader_);
}

void EmulatedCamera::DetachBootDevicesLocked() {
  if (bootLoader_) bootLoader_->PowerOff();
  if (flashProgrammer_) flashProgrammer_->SetPresent(false);
  for (auto* face : {&bootLoaderFace_, &flashProgrammerFace_}) {
    if (*face) usbBus_->Detach(face->get());
    face->reset();
  }
  bootLoader_.reset();
  flashProgrammer_.reset();
}

void EmulatedCamera::OnBootLoaderJump(const Fx3Program& program) {
  std::lock_guard lock(mutex_);
  if (!programMode_ || !bootLoader_) return;
  // The boot loader stays alive: the jump is reported from inside one of its transfers.
  if (bootLoaderFace_) usbBus_->Detach(bootLoaderFace_.get());
  bootLoaderFace_.reset();
  ArriveLaterLocked(Arrival::Program, std::make_unique<Fx3Program>(program));
}

void EmulatedCamera::BootFx3Locked() {
  LeaveBus();
  DetachBootDevicesLocked();
  // The ROM checks the whole image and falls back to USB boot when it is not valid.
  const auto image = Fx3BootImage::Parse(fx3Storage_->Bytes(Fx3BootSource()), nullptr);
  if (!image) {
    AttachBootLoaderLocked();
    return;
  }
  RunFx3ProgramLocked(image->program);
}

Fx3Memory EmulatedCamera::Fx3BootSource() const {
  return config_.fx3.bootSource == Fx3BootConfig::Source::SpiFlash ? Fx3Memory::SpiFlash : Fx3Memory::I2cEeprom;
}

std::shared_ptr<UsbBootDevice> EmulatedCamera::AttachBootDeviceLocked(std::shared_ptr<UsbBootDevice> device) {
  std::weak_ptr<EmulatedCamera> self = weak_from_this();
  auto face = std::make_shared<CountedBootDevice>(std::move(device), [self](const ControlSetup& setup) {
    auto camera = self.lock();
    return camera ? camera->RecordBootTransfer(setup) : std::nullopt;
  });
  usbBus_->Attach(face);
  return face;
}

std::optional<TransferEffect> EmulatedCamera::RecordBootTransfer(const ControlSetup& setup) {
  std::lock_guard lock(mutex_);
  const auto direction = (setup.bmRequestType & 0x80) != 0 ? TransferDirection::Get : TransferDirection::Set;
  const auto effect = transfers_.Record({TransferKind::BootControl, setup.bRequest, direction});
  if (effect == TransferEffect::Unplug) {
    // Pulled off the bus in program mode: the boot devices go with it.
    unplugged_ = true;
    DetachBootDevicesLocked();
  }
  return effect;
}

void EmulatedCamera::RunFx3ProgramLocked(const Fx3Program& program) {
  programMode_ = true;  // off the bus unless the program comes up as something
  const Fx3ProgramIdentity identity = IdentifyFx3Program(program, config_.fx3.flashProgrammers);
  switch (identity.kind) {
    case Fx3ProgramIdentity::Kind::FlashProgrammer:
      flashProgrammer_ = std::make_shared<Fx3FlashProgrammer>(
          fx3Storage_, Fx3MemoryTiming{timing_.eepromWrite, timing_.spiErase, timing_.spiProgram});
      flashProgrammerFace_ = AttachBootDeviceLocked(flashProgrammer_);
      break;
    case Fx3ProgramIdentity::Kind::CameraFirmware: {
      BridgeHost& host = *this;
      bridge_ = std::make_unique<Fx3Bridge>(identity.version, config_.i2cPayloadLength, i2c_, sensor_.get(), mcu_.get(),
                                            host);
      programMode_ = false;  // the camera enumerates with this firmware
      break;
    }
    case Fx3ProgramIdentity::Kind::Unknown:
      break;  // runs, but nothing the emulator knows comes up on the bus
  }
}

void EmulatedCamera::Reenumerate() { departure_ = Departure::Restart; }

bool EmulatedCamera::SetIspResetLine(uint8_t level) {
  if (!isp_ || level > 1) return false;
  frameWake_.notify_all();
  if (level == 0) {
    isp_->HoldInReset();
    return true;
  }
  isp_->Boot(BootdataPresent());
  if (stream_.Active()) {
    const MediaType& type = stream_.Type();
    isp_->SetOutputFormat(type.width, type.height, OutputFormatCode(type.format));
    isp_->SetStandby(false);
  }
  return true;
}

bool EmulatedCamera::SetOspFlag(uint8_t flag) {
  if (mcu_) return mcu_->SetOspFlag(flag);
  return eeprom_ && WriteProfileFlag(*eeprom_, flag);
}

void EmulatedCamera::FrameStamp(uint32_t& frames, uint32_t& timestampMs) {
  frames = static_cast<uint32_t>(framesSynced_);
  timestampMs = 0;
  if (framesSynced_ > 0) {
    auto stamp = stream_.DueTime(framesSynced_ - 1) - powerUp_;
    timestampMs =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(stamp).count());
  }
}

}  // namespace camemu
