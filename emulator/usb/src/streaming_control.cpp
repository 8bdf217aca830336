#include "camemu/usb/streaming_control.h"

#include <algorithm>
#include <array>

#include "camemu/usb/usb_descriptors.h"

namespace camemu::usb {

namespace {

// Little-endian field writer/reader over one wire buffer of up to 34 bytes.
class Fields {
 public:
  explicit Fields(std::array<uint8_t, kStreamingControlSize>& bytes) : bytes_(bytes) {}
  template <typename T>
  void Put(size_t offset, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  template <typename T>
  T Get(size_t offset) const {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t{bytes_[offset + i]} << (8 * i);
    return static_cast<T>(v);
  }

 private:
  std::array<uint8_t, kStreamingControlSize>& bytes_;
};

}  // namespace

void EncodeStreamingControl(const StreamingControl& c, std::span<uint8_t> out) {
  std::array<uint8_t, kStreamingControlSize> bytes{};
  Fields f(bytes);
  f.Put<uint16_t>(0, c.hint);
  f.Put<uint8_t>(2, c.formatIndex);
  f.Put<uint8_t>(3, c.frameIndex);
  f.Put<uint32_t>(4, c.frameInterval);
  f.Put<uint16_t>(8, c.keyFrameRate);
  f.Put<uint16_t>(10, c.pFrameRate);
  f.Put<uint16_t>(12, c.compQuality);
  f.Put<uint16_t>(14, c.compWindowSize);
  f.Put<uint16_t>(16, c.delay);
  f.Put<uint32_t>(18, c.maxVideoFrameSize);
  f.Put<uint32_t>(22, c.maxPayloadTransferSize);
  f.Put<uint32_t>(26, c.clockFrequency);
  f.Put<uint8_t>(30, c.framingInfo);
  f.Put<uint8_t>(31, c.preferredVersion);
  f.Put<uint8_t>(32, c.minVersion);
  f.Put<uint8_t>(33, c.maxVersion);
  std::copy_n(bytes.begin(), std::min(out.size(), bytes.size()), out.begin());
}

std::optional<StreamingControl> DecodeStreamingControl(std::span<const uint8_t> in) {
  if (in.size() != kStreamingControlSize && in.size() != kStreamingControlSizeV10) {
    return std::nullopt;
  }
  std::array<uint8_t, kStreamingControlSize> bytes{};
  std::copy(in.begin(), in.end(), bytes.begin());
  Fields f(bytes);
  StreamingControl c;
  c.hint = f.Get<uint16_t>(0);
  c.formatIndex = f.Get<uint8_t>(2);
  c.frameIndex = f.Get<uint8_t>(3);
  c.frameInterval = f.Get<uint32_t>(4);
  c.keyFrameRate = f.Get<uint16_t>(8);
  c.pFrameRate = f.Get<uint16_t>(10);
  c.compQuality = f.Get<uint16_t>(12);
  c.compWindowSize = f.Get<uint16_t>(14);
  c.delay = f.Get<uint16_t>(16);
  c.maxVideoFrameSize = f.Get<uint32_t>(18);
  c.maxPayloadTransferSize = f.Get<uint32_t>(22);
  c.clockFrequency = f.Get<uint32_t>(26);
  c.framingInfo = f.Get<uint8_t>(30);
  c.preferredVersion = f.Get<uint8_t>(31);
  c.minVersion = f.Get<uint8_t>(32);
  c.maxVersion = f.Get<uint8_t>(33);
  return c;
}

std::optional<StreamingControl> Negotiate(const VideoFormats& formats,
                                          const StreamingControl& proposal) {
  auto selection = formats.Resolve(proposal.formatIndex, proposal.frameIndex,
                                   proposal.frameInterval);
  if (!selection) return std::nullopt;
  StreamingControl c;
  c.formatIndex = selection->formatIndex;
  c.frameIndex = selection->frameIndex;
  c.frameInterval = selection->interval;
  c.maxVideoFrameSize = formats.Frame(c.formatIndex, c.frameIndex)->maxFrameBytes;
  c.maxPayloadTransferSize = kMaxPayloadTransferSize;
  c.clockFrequency = kDeviceClockFrequency;
  c.framingInfo = 0x03;  // FID and EOF are used
  return c;
}

StreamingControl DefaultStreamingControl(const VideoFormats& formats) {
  return Negotiate(formats, {}).value_or(StreamingControl{});
}

}  // namespace camemu::usb
