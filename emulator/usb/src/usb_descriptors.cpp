#include "camemu/usb/usb_descriptors.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "camemu/uvc_protocol.h"
#include "uvc/uvc_controls.h"

namespace camemu::usb {

namespace {

using Bytes = std::vector<uint8_t>;

class Writer {
 public:
  explicit Writer(Bytes& out) : out_(out) {}
  Writer& U8(uint32_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Writer& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Writer& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  template <typename Range>
  Writer& Raw(const Range& bytes) {
    out_.insert(out_.end(), std::begin(bytes), std::end(bytes));
    return *this;
  }
  size_t Size() const { return out_.size(); }
  // Starts a descriptor whose bLength is filled in by End.
  size_t Begin(uint8_t type) {
    size_t start = out_.size();
    U8(0).U8(type);
    return start;
  }
  void End(size_t start) { out_[start] = static_cast<uint8_t>(out_.size() - start); }
  void PatchU16(size_t at, size_t v) {
    out_[at] = static_cast<uint8_t>(v);
    out_[at + 1] = static_cast<uint8_t>(v >> 8);
  }

 private:
  Bytes& out_;
};

// bmControls bit of each selector (UVC 1.1 tables 3-6 and 3-8): index = selector.
constexpr std::array<int8_t, 0x12> kCameraTerminalBits = {-1, 0, 1, 2, 3, 4, 5, 6, 17,
                                                          7,  8, 9, 10, 11, 12, 13, 14, 18};
constexpr std::array<int8_t, 0x11> kProcessingUnitBits = {-1, 8, 0, 1, 9, 10, 2, 3, 4,
                                                          5,  6, 12, 7, 13, 14, 15, 11};

struct FormatGuid {
  PixelFormat format;
  std::array<uint8_t, 16> guid;  // descriptor byte order
  uint8_t bitsPerPixel;
};

constexpr std::array<uint8_t, 16> FourCcGuid(char a, char b, char c, char d) {
  return {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
          static_cast<uint8_t>(d), 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
          0x9B, 0x71};
}

// Uncompressed formats; RGB24 travels as the BGR byte order Windows' RGB24 has.
constexpr FormatGuid kUncompressed[] = {
    {PixelFormat::YUY2, FourCcGuid('Y', 'U', 'Y', '2'), 16},
    {PixelFormat::UYVY, FourCcGuid('U', 'Y', 'V', 'Y'), 16},
    {PixelFormat::NV12, FourCcGuid('N', 'V', '1', '2'), 12},
    {PixelFormat::RGB24,
     {0x7D, 0xEB, 0x36, 0xE4, 0x4F, 0x52, 0xCE, 0x11, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
      0x70},
     24},
};

const FormatGuid* FindUncompressed(PixelFormat format) {
  for (const FormatGuid& f : kUncompressed) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

template <size_t N>
std::array<uint8_t, N> Bitmap(const std::vector<int>& bits) {
  std::array<uint8_t, N> map{};
  for (int bit : bits) {
    if (bit >= 0 && static_cast<size_t>(bit) < N * 8) map[bit / 8] |= uint8_t(1u << (bit % 8));
  }
  return map;
}

std::vector<int> UnitBits(const DeviceConfig& config, uint8_t unitId) {
  std::vector<int> bits;
  for (const std::string& name : config.controls) {
    const UvcControlDef* def = FindUvcControl(name);
    if (def && def->unit == unitId) bits.push_back(ControlBit(unitId, def->selector));
  }
  return bits;
}

uint8_t StringIndex(std::vector<std::string>& strings, const std::string& text) {
  if (text.empty()) return 0;
  strings.push_back(text);
  return static_cast<uint8_t>(strings.size());
}

// The speeds a camera with bulk endpoints can run at (low speed has none).
enum class Speed { Full, High, Super };

Speed OperatingSpeed(const DeviceConfig& config) {
  switch (config.identity.speed) {
    case 1:
      return Speed::Full;
    case 2:
      return Speed::High;
    case 3:
      return Speed::Super;
    default:
      throw std::invalid_argument("a video camera cannot run at low speed (no bulk endpoints)");
  }
}

// USB 2.0 table 9-13 and USB 3.2 table 9-24: full-speed bulk packets are at most 64 bytes,
// high-speed ones exactly 512, SuperSpeed ones 1024.
uint16_t BulkPacketSize(Speed speed) {
  switch (speed) {
    case Speed::Full:
      return 64;
    case Speed::High:
      return 512;
    case Speed::Super:
      return 1024;
  }
  return 64;
}

// The status endpoint is polled every 16 ms: bInterval counts frames at full speed and is an
// exponent of 125 us microframes above it.
uint8_t StatusInterval(Speed speed) { return speed == Speed::Full ? 16 : 8; }

void WriteDevice(Bytes& out, const DeviceConfig& config, Speed speed, uint8_t productString,
                 uint8_t serialString) {
  const bool super = speed == Speed::Super;
  Writer w(out);
  size_t d = w.Begin(kDeviceDescriptor);
  w.U16(super ? 0x0320 : 0x0200)
      .U8(0xEF).U8(0x02).U8(0x01)  // miscellaneous class, interface association
      .U8(super ? 9 : 64)  // bMaxPacketSize0: 2^9 for SuperSpeed
      .U16(config.identity.vendorId).U16(config.identity.productId)
      .U16(uint32_t{config.firmware[0]} << 8 | config.firmware[1])
      .U8(0).U8(productString).U8(serialString).U8(1);
  w.End(d);
}

// A high-speed capable device says what would differ at its other speed (USB 2.0, 9.6.2).
void WriteDeviceQualifier(Bytes& out) {
  Writer w(out);
  size_t d = w.Begin(kDeviceQualifierDescriptor);
  w.U16(0x0200).U8(0xEF).U8(0x02).U8(0x01).U8(64).U8(1).U8(0);
  w.End(d);
}

void WriteEndpoint(Writer& w, Speed speed, uint8_t address, uint8_t attributes,
                   uint16_t packetSize, uint8_t interval) {
  size_t d = w.Begin(kEndpointDescriptor);
  w.U8(address).U8(attributes).U16(packetSize).U8(interval);
  w.End(d);
  if (speed != Speed::Super) return;
  // No bursts; an interrupt endpoint moves at most one packet per service interval.
  d = w.Begin(kSsEndpointCompanionDescriptor);
  w.U8(0).U8(0).U16(attributes == kTransferInterrupt ? packetSize : 0);
  w.End(d);
}

void WriteVideoControl(Writer& w, const DeviceConfig& config, Speed speed) {
  bool extensionUnit = config.family != Family::Uvc;
  size_t d = w.Begin(kInterfaceDescriptor);
  w.U8(kControlInterface).U8(0).U8(1).U8(0x0E).U8(0x01).U8(0).U8(0);
  w.End(d);

  size_t header = w.Begin(kCsInterface);
  size_t totalAt = w.Size() + 3;
  w.U8(kVcHeader).U16(0x0110).U16(0).U32(kDeviceClockFrequency).U8(1).U8(kStreamingInterface);
  w.End(header);

  d = w.Begin(kCsInterface);
  w.U8(kVcInputTerminal).U8(uvc::kCameraTerminalId).U16(0x0201).U8(0).U8(0)
      .U16(0).U16(0).U16(0)  // no optical zoom description
      .U8(3).Raw(Bitmap<3>(UnitBits(config, uvc::kCameraTerminalId)));
  w.End(d);

  d = w.Begin(kCsInterface);
  w.U8(kVcProcessingUnit).U8(uvc::kProcessingUnitId).U8(uvc::kCameraTerminalId).U16(0)
      .U8(2).Raw(Bitmap<2>(UnitBits(config, uvc::kProcessingUnitId)))
      .U8(0).U8(0);
  w.End(d);

  uint8_t outputSource = uvc::kProcessingUnitId;
  if (extensionUnit) {
    std::vector<int> bits;
    for (uint8_t selector : kExtensionUnitSelectors) bits.push_back(selector - 1);
    d = w.Begin(kCsInterface);
    w.U8(kVcExtensionUnit).U8(uvc::kExtensionUnitId).Raw(uvc::kExtensionUnitGuid)
        .U8(static_cast<uint32_t>(bits.size())).U8(1).U8(uvc::kProcessingUnitId)
        .U8(2).Raw(Bitmap<2>(bits)).U8(0);
    w.End(d);
    outputSource = uvc::kExtensionUnitId;
  }

  d = w.Begin(kCsInterface);
  w.U8(kVcOutputTerminal).U8(uvc::kOutputTerminalId).U16(0x0101).U8(0).U8(outputSource).U8(0);
  w.End(d);
  w.PatchU16(totalAt, w.Size() - header);

  // The status interrupt endpoint and its class-specific descriptor (UVC 1.1, 3.8.2).
  WriteEndpoint(w, speed, kStatusEndpoint, kTransferInterrupt, kMaxStatusPacket,
                StatusInterval(speed));
  d = w.Begin(kCsEndpoint);
  w.U8(kEpInterrupt).U16(kMaxStatusPacket);
  w.End(d);
}

void WriteFrame(Writer& w, uint8_t subtype, uint8_t index, const VideoFrame& frame) {
  // Discrete intervals go shortest first, as the payload formats' frame descriptors have them;
  // the default stays the frame's first media type.
  std::vector<uint32_t> intervals;
  for (const VideoInterval& i : frame.intervals) intervals.push_back(i.interval);
  std::sort(intervals.begin(), intervals.end());
  intervals.erase(std::unique(intervals.begin(), intervals.end()), intervals.end());
  auto bitRate = [&](uint32_t interval) {
    uint64_t rate = uint64_t{frame.maxFrameBytes} * 8 * 10'000'000 / std::max<uint32_t>(interval, 1);
    return static_cast<uint32_t>(std::min<uint64_t>(rate, UINT32_MAX));
  };
  size_t d = w.Begin(kCsInterface);
  w.U8(subtype).U8(index).U8(0).U16(frame.width).U16(frame.height)
      .U32(bitRate(intervals.back())).U32(bitRate(intervals.front())).U32(frame.maxFrameBytes)
      .U32(frame.intervals.front().interval)
      .U8(static_cast<uint32_t>(intervals.size()));
  for (uint32_t interval : intervals) w.U32(interval);
  w.End(d);
}

void WriteVideoStreaming(Writer& w, Speed speed, const VideoFormats& formats) {
  size_t d = w.Begin(kInterfaceDescriptor);
  w.U8(kStreamingInterface).U8(0).U8(1).U8(0x0E).U8(0x02).U8(0).U8(0);
  w.End(d);

  const auto& list = formats.Formats();
  size_t header = w.Begin(kCsInterface);
  size_t totalAt = w.Size() + 2;
  w.U8(kVsInputHeader).U8(static_cast<uint32_t>(list.size())).U16(0).U8(kVideoEndpoint)
      .U8(0).U8(uvc::kOutputTerminalId).U8(0).U8(0).U8(0).U8(1);
  for (size_t i = 0; i < list.size(); ++i) w.U8(0);
  w.End(header);

  for (size_t f = 0; f < list.size(); ++f) {
    const VideoFormat& format = list[f];
    uint8_t formatIndex = static_cast<uint8_t>(f + 1);
    uint8_t frameCount = static_cast<uint8_t>(format.frames.size());
    bool mjpeg = format.format == PixelFormat::MJPG;
    d = w.Begin(kCsInterface);
    if (mjpeg) {
      w.U8(kVsFormatMjpeg).U8(formatIndex).U8(frameCount).U8(0);
    } else {
      const FormatGuid* guid = FindUncompressed(format.format);
      w.U8(kVsFormatUncompressed).U8(formatIndex).U8(frameCount).Raw(guid->guid)
          .U8(guid->bitsPerPixel);
    }
    w.U8(1).U8(0).U8(0).U8(0).U8(0);  // default frame 1, no aspect ratio, progressive
    w.End(d);
    for (size_t i = 0; i < format.frames.size(); ++i) {
      WriteFrame(w, mjpeg ? kVsFrameMjpeg : kVsFrameUncompressed, static_cast<uint8_t>(i + 1),
                 format.frames[i]);
    }
  }
  w.PatchU16(totalAt, w.Size() - header);

  WriteEndpoint(w, speed, kVideoEndpoint, kTransferBulk, BulkPacketSize(speed), 0);
}

// The configuration as it stands at `speed`; `type` is the configuration descriptor's, or the
// other-speed configuration's for a host asking what the device would be at its other speed.
void WriteConfiguration(Bytes& out, uint8_t type, const DeviceConfig& config,
                        const VideoFormats& formats, Speed speed) {
  Writer w(out);
  size_t c = w.Begin(type);
  // bMaxPower counts 8 mA at SuperSpeed and 2 mA below: 896 mA and 500 mA.
  w.U16(0).U8(2).U8(kConfigurationValue).U8(0).U8(0x80).U8(speed == Speed::Super ? 112 : 250);
  w.End(c);
  // No function or interface names: uvcvideo would append them to the product name, which is
  // the camera's name on the host.
  size_t iad = w.Begin(kInterfaceAssociationDescriptor);
  w.U8(kControlInterface).U8(2).U8(0x0E).U8(0x03).U8(0).U8(0);
  w.End(iad);
  WriteVideoControl(w, config, speed);
  WriteVideoStreaming(w, speed, formats);
  w.PatchU16(2, out.size());
}

void CheckFormats(const VideoFormats& formats) {
  const auto& list = formats.Formats();
  if (list.empty()) throw std::invalid_argument("the camera has no media types");
  if (list.size() > 255) throw std::invalid_argument("more than 255 video formats");
  for (const VideoFormat& format : list) {
    if (format.format != PixelFormat::MJPG && !FindUncompressed(format.format)) {
      throw std::invalid_argument("pixel format " + std::string(PixelFormatName(format.format)) +
                                  " has no UVC format descriptor");
    }
    if (format.frames.size() > 255) throw std::invalid_argument("more than 255 frame sizes");
    for (const VideoFrame& frame : format.frames) {
      if (frame.intervals.size() > 255) throw std::invalid_argument("more than 255 frame rates");
    }
  }
}

}  // namespace

int ControlBit(uint8_t unitId, uint8_t selector) {
  if (unitId == uvc::kCameraTerminalId && selector < kCameraTerminalBits.size()) {
    return kCameraTerminalBits[selector];
  }
  if (unitId == uvc::kProcessingUnitId && selector < kProcessingUnitBits.size()) {
    return kProcessingUnitBits[selector];
  }
  return -1;
}

UsbDescriptors BuildDescriptors(const DeviceConfig& config, const VideoFormats& formats) {
  CheckFormats(formats);
  const Speed speed = OperatingSpeed(config);
  UsbDescriptors out;
  uint8_t product = StringIndex(out.strings, config.identity.friendlyName);
  uint8_t serial = StringIndex(out.strings, config.identity.serialNumber);
  WriteDevice(out.device, config, speed, product, serial);
  WriteConfiguration(out.configuration, kConfigurationDescriptor, config, formats, speed);

  if (speed != Speed::Super) {
    // A USB 2.0 camera can run at high and at full speed; at SuperSpeed the BOS descriptor
    // tells the speeds instead.
    // The other speed's link carries other rates: what the camera offers there.
    WriteDeviceQualifier(out.qualifier);
    const Speed other = speed == Speed::High ? Speed::Full : Speed::High;
    const VideoFormats otherFormats(OfferedAtSpeed(config.mediaTypes, other == Speed::Full ? 1 : 2));
    WriteConfiguration(out.otherSpeed, kOtherSpeedConfigurationDescriptor, config,
                       otherFormats.Formats().empty() ? formats : otherFormats, other);
    return out;
  }
  Writer b(out.bos);
  size_t bos = b.Begin(kBosDescriptor);
  b.U16(0).U8(2);
  b.End(bos);
  size_t d = b.Begin(kDeviceCapabilityDescriptor);
  b.U8(0x02).U32(0);  // USB 2.0 extension, no link power management
  b.End(d);
  d = b.Begin(kDeviceCapabilityDescriptor);
  b.U8(0x03).U8(0).U16(0x000E).U8(1).U8(0).U16(0);  // SuperSpeed: full, high and super speed
  b.End(d);
  b.PatchU16(2, out.bos.size());
  return out;
}

UsbDescriptors BuildControlOnlyDescriptors(uint16_t vendorId, uint16_t productId,
                                           const std::string& product) {
  UsbDescriptors out;
  const uint8_t productString = StringIndex(out.strings, product);
  Writer d(out.device);
  size_t start = d.Begin(kDeviceDescriptor);
  d.U16(0x0200).U8(0).U8(0).U8(0).U8(64)  // class per interface; 64-byte control endpoint
      .U16(vendorId).U16(productId).U16(0x0100)
      .U8(0).U8(productString).U8(0).U8(1);
  d.End(start);

  Writer c(out.configuration);
  start = c.Begin(kConfigurationDescriptor);
  c.U16(0).U8(1).U8(kConfigurationValue).U8(0).U8(0x80).U8(50);  // bus powered, 100 mA
  c.End(start);
  size_t i = c.Begin(kInterfaceDescriptor);
  c.U8(0).U8(0).U8(0).U8(0xFF).U8(0).U8(0).U8(0);  // vendor-specific, endpoint 0 only
  c.End(i);
  c.PatchU16(2, out.configuration.size());
  return out;
}

std::vector<uint8_t> UsbDescriptors::Find(uint8_t type, uint8_t index, uint16_t languageId) const {
  switch (type) {
    case kDeviceDescriptor:
      return index == 0 ? device : Bytes{};
    case kConfigurationDescriptor:
      return index == 0 ? configuration : Bytes{};
    case kBosDescriptor:
      return index == 0 ? bos : Bytes{};
    case kDeviceQualifierDescriptor:
      return index == 0 ? qualifier : Bytes{};
    case kOtherSpeedConfigurationDescriptor:
      return index == 0 ? otherSpeed : Bytes{};
    case kStringDescriptor: {
      constexpr uint16_t kEnglishUs = 0x0409;
      if (index == 0) return {4, kStringDescriptor, kEnglishUs & 0xFF, kEnglishUs >> 8};
      if (index > strings.size() || languageId != kEnglishUs) return {};
      const std::string& text = strings[index - 1];
      // bLength is one byte: at most 126 UTF-16 units; our texts are ASCII.
      size_t units = std::min<size_t>(text.size(), 126);
      Bytes out{static_cast<uint8_t>(2 + 2 * units), kStringDescriptor};
      for (size_t i = 0; i < units; ++i) {
        out.push_back(static_cast<uint8_t>(text[i]));
        out.push_back(0);
      }
      return out;
    }
    default:
      return {};
  }
}

}  // namespace camemu::usb
