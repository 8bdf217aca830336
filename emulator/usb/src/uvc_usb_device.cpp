#include "camemu/usb/uvc_usb_device.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "camemu/device_clock.h"
#include "camemu/usb/standard_requests.h"
#include "camemu/uvc_protocol.h"

namespace camemu::usb {

namespace {

using uvc::kGetCur;
using uvc::kGetDef;
using uvc::kGetInfo;
using uvc::kGetLen;
using uvc::kGetMax;
using uvc::kGetMin;
using uvc::kSetCur;

constexpr TransferResult kGone{TransferStatus::Gone, 0};
constexpr TransferResult kPending{TransferStatus::Pending, 0};

// The VideoControl interface's request error code control (UVC 1.1, 4.2.1.2): why the last
// class request to the interface or its units failed.
constexpr uint8_t kRequestErrorCodeControl = 0x02;

// VideoControl status packets (UVC 1.1, 2.4.2.2): a control change the camera made.
constexpr uint8_t kStatusTypeVideoControl = 0x01;
constexpr uint8_t kEventControlChange = 0x00;
constexpr size_t kStatusHeaderSize = 5;
// How often the host polls the status endpoint: its bInterval.
constexpr auto kStatusPollPeriod = std::chrono::milliseconds(16);

// Device time in ticks of the clock the presentation times count in, wrapping at 32 bits.
uint32_t ClockTicks(std::chrono::microseconds sincePowerUp) {
  return static_cast<uint32_t>(static_cast<uint64_t>(sincePowerUp.count()) * (kDeviceClockFrequency / 1'000'000));
}

}  // namespace

UvcUsbDevice::UvcUsbDevice(std::shared_ptr<Camera> camera, const DeviceConfig& config)
    : camera_(std::move(camera)),
      formats_(camera_->MediaTypes()),
      descriptors_(BuildDescriptors(config, formats_)),
      probe_(DefaultStreamingControl(formats_)),
      committed_(probe_) {}

UvcUsbDevice::~UvcUsbDevice() {
  std::lock_guard lock(mutex_);
  StopLocked();
}

TransferResult UvcUsbDevice::Control(const SetupPacket& setup, std::span<uint8_t> data) {
  data = data.first(std::min<size_t>(data.size(), setup.length));
  switch (setup.requestType & kRequestTypeMask) {
    case kTypeStandard:
      return Standard(setup, data);
    case kTypeClass:
      if ((setup.requestType & kRecipientMask) != kRecipientInterface) return kStall;
      if ((setup.index & 0xFF) == kControlInterface) return VideoControl(setup, data);
      if ((setup.index & 0xFF) == kStreamingInterface) return VideoStreaming(setup, data);
      return kStall;
    default:
      return kStall;
  }
}

void UvcUsbDevice::ControlAnswered() { camera_->ControlStatusStage(); }

TransferResult UvcUsbDevice::Standard(const SetupPacket& setup, std::span<uint8_t> data) {
  if (!Present()) return kGone;
  std::lock_guard lock(mutex_);
  const StandardOutcome outcome = StandardRequest(setup, data, descriptors_, configuration_);
  // Deconfiguring, selecting the streaming interface's only setting again, and a host clearing
  // the halt of the bulk video endpoint all stop the stream.
  switch (outcome.effect) {
    case StandardEffect::Deconfigured:
      StopLocked();
      break;
    case StandardEffect::InterfaceSelected:
      if (outcome.target == kStreamingInterface) StopLocked();
      break;
    case StandardEffect::HaltCleared:
      if (outcome.target == kVideoEndpoint) StopLocked();
      break;
    case StandardEffect::None:
      break;
  }
  return outcome.result;
}

TransferResult UvcUsbDevice::VideoControl(const SetupPacket& setup, std::span<uint8_t> data) {
  uint8_t unit = static_cast<uint8_t>(setup.index >> 8);
  uint8_t selector = static_cast<uint8_t>(setup.value >> 8);
  if (setup.In() == (setup.request == kSetCur)) return kStall;
  if (unit == 0) {
    // The interface's own controls: only the request error code, read-only, one byte.
    if (selector != kRequestErrorCodeControl || data.size() != 1 ||
        (setup.request != kGetCur && setup.request != kGetInfo)) {
      requestError_.store(uvc::RequestError::InvalidControl);
      return kStall;
    }
    data[0] = setup.request == kGetInfo ? uvc::kInfoGet : static_cast<uint8_t>(requestError_.load());
    return {TransferStatus::Ok, 1};
  }
  const Status status = camera_->ControlDataStage(setup.request, unit, selector, data);
  requestError_.store(camera_->LastRequestError());
  return FromStatus(status, data.size());
}

std::optional<StreamingControl> UvcUsbDevice::WithInterval(bool shortest) const {
  const VideoFrame* frame = formats_.Frame(probe_.formatIndex, probe_.frameIndex);
  if (!frame) return std::nullopt;
  auto interval = std::minmax_element(
      frame->intervals.begin(), frame->intervals.end(),
      [](const VideoInterval& a, const VideoInterval& b) { return a.interval < b.interval; });
  StreamingControl proposal = probe_;
  proposal.frameInterval = shortest ? interval.first->interval : interval.second->interval;
  return Negotiate(formats_, proposal);
}

TransferResult UvcUsbDevice::StreamingGet(uint8_t request, std::span<uint8_t> data,
                                          const StreamingControl& current) {
  if (request == kGetLen) {
    const uint8_t length[2] = {kStreamingControlSize, 0};
    return data.size() == 2 ? Answer(data, length) : kStall;
  }
  if (request == kGetInfo) {
    const uint8_t info = uvc::kInfoGet | uvc::kInfoSet;
    return data.size() == 1 ? Answer(data, std::span<const uint8_t>(&info, 1)) : kStall;
  }
  if (data.size() != kStreamingControlSize && data.size() != kStreamingControlSizeV10) {
    return kStall;
  }
  std::optional<StreamingControl> answer;
  switch (request) {
    case kGetCur:
      answer = current;
      break;
    case kGetDef:
      answer = DefaultStreamingControl(formats_);
      break;
    case kGetMin:
      answer = WithInterval(true);
      break;
    case kGetMax:
      answer = WithInterval(false);
      break;
    default:
      return kStall;
  }
  if (!answer) return kStall;
  EncodeStreamingControl(*answer, data);
  return {TransferStatus::Ok, data.size()};
}

TransferResult UvcUsbDevice::VideoStreaming(const SetupPacket& setup, std::span<uint8_t> data) {
  if (!Present()) return kGone;
  uint8_t selector = static_cast<uint8_t>(setup.value >> 8);
  if ((setup.index >> 8) != 0 || setup.In() == (setup.request == kSetCur)) return kStall;
  if (selector == kVsCommitControl && setup.request == kSetCur) return Commit(data);
  std::lock_guard lock(mutex_);
  if (selector == kVsProbeControl) {
    if (setup.request != kSetCur) return StreamingGet(setup.request, data, probe_);
    auto proposal = DecodeStreamingControl(data);
    if (!proposal) return kStall;
    auto answer = Negotiate(formats_, *proposal);
    if (!answer) return kStall;
    probe_ = *answer;
    return {TransferStatus::Ok, data.size()};
  }
  if (selector == kVsCommitControl && (setup.request == kGetCur || setup.request == kGetLen ||
                                       setup.request == kGetInfo)) {
    return StreamingGet(setup.request, data, committed_);
  }
  return kStall;
}

TransferResult UvcUsbDevice::Commit(std::span<const uint8_t> data) {
  auto proposal = DecodeStreamingControl(data);
  if (!proposal) return kStall;
  auto control = Negotiate(formats_, *proposal);
  if (!control) return kStall;
  auto selection = formats_.Resolve(control->formatIndex, control->frameIndex,
                                    control->frameInterval);
  std::lock_guard lock(mutex_);
  StopLocked();
  if (Status s = camera_->OpenStream(); s != Status::Ok) return FromStatus(s, 0);
  if (Status s = camera_->StartStream(selection->mediaType); s != Status::Ok) {
    camera_->CloseStream();
    return FromStatus(s, 0);
  }
  committed_ = *control;
  streamingType_ = selection->mediaType;
  ++generation_;
  return {TransferStatus::Ok, data.size()};
}

void UvcUsbDevice::StopLocked() {
  if (!streamingType_) return;
  camera_->StopStream();
  camera_->CloseStream();
  streamingType_.reset();
  ++generation_;
}

TransferResult UvcUsbDevice::In(uint32_t endpoint, std::span<uint8_t> buffer,
                                std::chrono::milliseconds wait) {
  if (endpoint == (kStatusEndpoint & 0x0F)) return StatusIn(buffer, wait);
  if (endpoint == (kVideoEndpoint & 0x0F)) return BulkIn(buffer, wait);
  return kStall;
}

TransferResult UvcUsbDevice::StatusIn(std::span<uint8_t> buffer, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (!Present()) return kGone;
    if (std::optional<ControlChange> change = camera_->TakeControlChange()) {
      const size_t size = kStatusHeaderSize + change->value.size();
      // A packet longer than the host's transfer is babble: the transfer fails.
      if (size > buffer.size() || size > kMaxStatusPacket) return kStall;
      const uint8_t header[kStatusHeaderSize] = {kStatusTypeVideoControl, change->unitId,
                                                 kEventControlChange, change->selector,
                                                 change->attribute};
      std::copy(std::begin(header), std::end(header), buffer.begin());
      std::copy(change->value.begin(), change->value.end(), buffer.begin() + kStatusHeaderSize);
      return {TransferStatus::Ok, size};
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return kPending;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStatusPollPeriod, until - now));
  }
}

TransferResult UvcUsbDevice::BulkIn(std::span<uint8_t> buffer, std::chrono::milliseconds wait) {
  if (!Present()) return kGone;  // also in the middle of a frame: the cable is out
  std::unique_lock lock(mutex_);
  if (frameGeneration_ != generation_) {
    writer_.Abandon();
    frameGeneration_ = generation_;
    if (streamingType_) {
      frame_.resize(std::max(frame_.size(), MaxFrameBytes(camera_->MediaTypes()[*streamingType_])));
    }
  }
  if (!writer_.InFrame()) {
    if (!streamingType_) {
      lock.unlock();
      std::this_thread::sleep_for(wait);
      return kPending;
    }
    const uint64_t generation = generation_;
    lock.unlock();
    FrameResult frame = camera_->ReadFrame(frame_, wait);
    lock.lock();
    if (frame.status == Status::Gone) return kGone;
    if (frame.status == Status::TooSmall && frame.size > frame_.size()) {
      frame_.resize(frame.size);  // an MJPG frame beyond its budget: take it next time
      return kPending;
    }
    // A stop or a new commit while waiting makes this frame stale.
    if (frame.status != Status::Ok || generation != generation_) return kPending;
    // The presentation time is the frame's start on the sensor.
    writer_.StartFrame(std::span<const uint8_t>(frame_).first(frame.size),
                       ClockTicks(std::chrono::microseconds(frame.deviceTimeUs)));
  }
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(device_clock::Now() - camera_->PowerUpTime());
  // The bus counts one SOF a millisecond.
  const SourceClockReference scr{ClockTicks(now), static_cast<uint16_t>(now.count() / 1000)};
  // A transfer larger than the negotiated payload size still carries one payload.
  size_t n = writer_.Next(buffer.first(std::min<size_t>(buffer.size(), kMaxPayloadTransferSize)), scr);
  if (n == 0) return kStall;  // a transfer too short for a payload header
  return {TransferStatus::Ok, n};
}

}  // namespace camemu::usb
