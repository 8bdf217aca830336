// The descriptors of each preset, parsed back the way a host walks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "camemu/device_config.h"
#include "camemu/usb/usb_descriptors.h"
#include "camemu/uvc_protocol.h"
#include "camemu/world.h"

namespace camemu::usb {
namespace {

using Bytes = std::vector<uint8_t>;

uint16_t U16(const Bytes& d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
uint32_t U32(const Bytes& d, size_t at) { return U16(d, at) | uint32_t{U16(d, at + 2)} << 16; }

// Splits a descriptor block into its descriptors, failing the test on an inconsistent length.
std::vector<Bytes> Split(const Bytes& block) {
  std::vector<Bytes> out;
  for (size_t at = 0; at < block.size();) {
    EXPECT_GE(block[at], 2) << "at " << at;
    EXPECT_LE(at + block[at], block.size()) << "at " << at;
    if (block[at] < 2 || at + block[at] > block.size()) break;
    out.emplace_back(block.begin() + at, block.begin() + at + block[at]);
    at += block[at];
  }
  return out;
}

bool HasBit(const Bytes& d, size_t offset, int bit) { return d[offset + bit / 8] & (1 << bit % 8); }

struct Parsed {
  std::vector<Bytes> all;
  std::map<uint8_t, Bytes> vcUnits;  // class-specific VideoControl descriptors by subtype
  Bytes vsHeader;
  std::vector<Bytes> formats;
  std::vector<std::vector<Bytes>> frames;  // per format
  std::vector<Bytes> endpoints;
};

Parsed Parse(const Bytes& configuration) {
  Parsed p;
  p.all = Split(configuration);
  int interface = -1;
  for (const Bytes& d : p.all) {
    if (d[1] == kInterfaceDescriptor) interface = d[2];
    if (d[1] == kEndpointDescriptor) p.endpoints.push_back(d);
    if (d[1] != kCsInterface) continue;
    if (interface == kControlInterface) {
      p.vcUnits[d[2]] = d;
    } else if (d[2] == kVsInputHeader) {
      p.vsHeader = d;
    } else if (d[2] == kVsFormatUncompressed || d[2] == kVsFormatMjpeg) {
      p.formats.push_back(d);
      p.frames.emplace_back();
    } else if (d[2] == kVsFrameUncompressed || d[2] == kVsFrameMjpeg) {
      p.frames.back().push_back(d);
    }
  }
  return p;
}

class PresetDescriptors : public testing::TestWithParam<const char*> {
 protected:
  DeviceConfig config = PresetConfig(GetParam());
  VideoFormats formats{config.mediaTypes};
  UsbDescriptors descriptors = BuildDescriptors(config, formats);
};

TEST_P(PresetDescriptors, DeviceDescriptorNamesTheCamera) {
  const Bytes& d = descriptors.device;
  ASSERT_EQ(d.size(), 18u);
  EXPECT_EQ(d[0], 18);
  EXPECT_EQ(U16(d, 8), config.identity.vendorId);
  EXPECT_EQ(U16(d, 10), config.identity.productId);
  bool super = config.identity.speed == 3;
  EXPECT_EQ(U16(d, 2), super ? 0x0320 : 0x0200);
  EXPECT_EQ(d[7], super ? 9 : 64);
  EXPECT_EQ(descriptors.bos.empty(), !super);

  // The product string is the friendly name; the serial string exists only with a serial.
  Bytes product = descriptors.Find(kStringDescriptor, d[15], 0x0409);
  ASSERT_EQ(product.size(), 2 + 2 * config.identity.friendlyName.size());
  for (size_t i = 0; i < config.identity.friendlyName.size(); ++i) {
    EXPECT_EQ(product[2 + 2 * i], config.identity.friendlyName[i]);
  }
  EXPECT_EQ(d[16] == 0, config.identity.serialNumber.empty());
  EXPECT_EQ(descriptors.Find(kStringDescriptor, 0, 0), (Bytes{4, 3, 0x09, 0x04}));
  EXPECT_TRUE(descriptors.Find(kStringDescriptor, 9, 0x0409).empty());
}

TEST_P(PresetDescriptors, LengthsAddUp) {
  const Bytes& c = descriptors.configuration;
  EXPECT_EQ(U16(c, 2), c.size());
  Parsed p = Parse(c);
  ASSERT_FALSE(p.vcUnits.empty());

  const Bytes& vcHeader = p.vcUnits.at(kVcHeader);
  EXPECT_EQ(U16(vcHeader, 3), 0x0110);
  size_t vcTotal = 0;
  for (const auto& [subtype, d] : p.vcUnits) vcTotal += d.size();
  EXPECT_EQ(U16(vcHeader, 5), vcTotal);

  size_t vsTotal = p.vsHeader.size();
  for (size_t f = 0; f < p.formats.size(); ++f) {
    vsTotal += p.formats[f].size();
    EXPECT_EQ(p.formats[f][3], f + 1) << "bFormatIndex";
    EXPECT_EQ(p.formats[f][4], p.frames[f].size()) << "bNumFrameDescriptors";
    for (size_t i = 0; i < p.frames[f].size(); ++i) {
      const Bytes& frame = p.frames[f][i];
      vsTotal += frame.size();
      EXPECT_EQ(frame[3], i + 1) << "bFrameIndex";
      EXPECT_EQ(frame.size(), 26u + 4 * frame[25]) << "bFrameIntervalType";
    }
  }
  EXPECT_EQ(p.vsHeader[3], p.formats.size());
  EXPECT_EQ(U16(p.vsHeader, 4), vsTotal);
  EXPECT_EQ(p.vsHeader[6], kVideoEndpoint);

  ASSERT_EQ(p.endpoints.size(), 2u);
  EXPECT_EQ(p.endpoints[0][2], kStatusEndpoint);
  EXPECT_EQ(p.endpoints[1][2], kVideoEndpoint);
  if (!descriptors.bos.empty()) {
    EXPECT_EQ(U16(descriptors.bos, 2), descriptors.bos.size());
    EXPECT_EQ(Split(descriptors.bos).size(), 1u + descriptors.bos[4]);
  }
}

TEST_P(PresetDescriptors, EveryMediaTypeHasItsFrame) {
  Parsed p = Parse(descriptors.configuration);
  for (const MediaType& type : config.mediaTypes) {
    size_t f = 0;
    while (f < formats.Formats().size() && formats.Formats()[f].format != type.format) ++f;
    ASSERT_LT(f, p.formats.size()) << PixelFormatName(type.format);
    EXPECT_EQ(p.formats[f][2], type.format == PixelFormat::MJPG ? kVsFormatMjpeg
                                                                : kVsFormatUncompressed);
    bool found = false;
    for (const Bytes& frame : p.frames[f]) {
      if (U16(frame, 5) != type.width || U16(frame, 7) != type.height) continue;
      found = true;
      EXPECT_EQ(U32(frame, 17), MaxFrameBytes(type));
      EXPECT_EQ(U32(frame, 26), FrameInterval(type.fpsNumerator, type.fpsDenominator));
    }
    EXPECT_TRUE(found) << PixelFormatName(type.format) << " " << type.width << "x" << type.height;
  }
}

TEST_P(PresetDescriptors, UnitsCarryTheCamerasControls) {
  Parsed p = Parse(descriptors.configuration);
  const Bytes& ct = p.vcUnits.at(kVcInputTerminal);
  const Bytes& pu = p.vcUnits.at(kVcProcessingUnit);
  EXPECT_EQ(U16(ct, 4), 0x0201);
  EXPECT_EQ(pu[4], uvc::kCameraTerminalId);
  std::set<std::string> controls(config.controls.begin(), config.controls.end());
  // A few controls whose bits differ from their selectors.
  EXPECT_EQ(HasBit(pu, 8, 0), controls.count("brightness") == 1);
  EXPECT_EQ(HasBit(pu, 8, 8), controls.count("backlight_compensation") == 1);
  EXPECT_EQ(HasBit(pu, 8, 11), controls.count("hue_auto") == 1);
  EXPECT_EQ(HasBit(pu, 8, 12), controls.count("white_balance_temperature_auto") == 1);
  EXPECT_EQ(HasBit(ct, 15, 1), controls.count("ae_mode") == 1);
  EXPECT_EQ(HasBit(ct, 15, 11), controls.count("pan_tilt_absolute") == 1);
  EXPECT_EQ(HasBit(ct, 15, 17), controls.count("focus_auto") == 1);

  const Bytes& ot = p.vcUnits.at(kVcOutputTerminal);
  bool bridge = config.family != Family::Uvc;
  ASSERT_EQ(p.vcUnits.count(kVcExtensionUnit), bridge ? 1u : 0u);
  if (!bridge) {
    EXPECT_EQ(ot[7], uvc::kProcessingUnitId);
    return;
  }
  const Bytes& xu = p.vcUnits.at(kVcExtensionUnit);
  EXPECT_EQ(xu[3], uvc::kExtensionUnitId);
  EXPECT_TRUE(std::equal(uvc::kExtensionUnitGuid.begin(), uvc::kExtensionUnitGuid.end(),
                         xu.begin() + 4));
  EXPECT_EQ(xu[20], std::size(kExtensionUnitSelectors));
  EXPECT_EQ(xu[22], uvc::kProcessingUnitId);
  EXPECT_EQ(U16(xu, 24), 0x09FF);  // selectors 1-9 and 12
  EXPECT_EQ(ot[7], uvc::kExtensionUnitId);
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetDescriptors, testing::Values("paxi", "paxs", "uvc"));

// What depends on the bus speed, at each speed a camera can run at: packet sizes, the status
// endpoint's polling interval, SuperSpeed companions after every endpoint, and the device
// qualifier and other-speed configuration of a high-speed capable device.
TEST(Descriptors, FollowTheUsbSpeed) {
  struct Case {
    int speed;
    uint16_t bcdUsb, bulk, otherBulk;
    uint8_t statusInterval;
  };
  const Case cases[] = {
      {1, 0x0200, 64, 512, 16},  // full speed: bInterval in 1 ms frames
      {2, 0x0200, 512, 64, 8},   // high speed: 2^(8-1) microframes, the same 16 ms
      {3, 0x0320, 1024, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    DeviceConfig config = PresetConfig("uvc");
    config.identity.speed = c.speed;
    UsbDescriptors d = BuildDescriptors(config, VideoFormats(config.mediaTypes));
    EXPECT_EQ(U16(d.device, 2), c.bcdUsb);
    const std::vector<Bytes> all = Split(d.configuration);
    std::vector<Bytes> endpoints;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i][1] != kEndpointDescriptor) continue;
      endpoints.push_back(all[i]);
      const bool companion = i + 1 < all.size() && all[i + 1][1] == kSsEndpointCompanionDescriptor;
      EXPECT_EQ(companion, c.speed == 3) << "endpoint " << int(all[i][2]);
    }
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[0], (Bytes{7, kEndpointDescriptor, kStatusEndpoint, 0x03,
                                   kMaxStatusPacket, 0, c.statusInterval}));
    EXPECT_EQ(endpoints[1], (Bytes{7, kEndpointDescriptor, kVideoEndpoint, 0x02,
                                   static_cast<uint8_t>(c.bulk), static_cast<uint8_t>(c.bulk >> 8), 0}));
    if (c.speed == 3) {
      EXPECT_TRUE(d.Find(kDeviceQualifierDescriptor, 0, 0).empty());
      EXPECT_TRUE(d.Find(kOtherSpeedConfigurationDescriptor, 0, 0).empty());
      continue;
    }
    EXPECT_EQ(d.Find(kDeviceQualifierDescriptor, 0, 0),
              (Bytes{10, kDeviceQualifierDescriptor, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 1, 0}));
    Bytes other = d.Find(kOtherSpeedConfigurationDescriptor, 0, 0);
    ASSERT_GT(other.size(), 9u);
    EXPECT_EQ(other[1], kOtherSpeedConfigurationDescriptor);
    EXPECT_EQ(U16(other, 2), other.size());
    Parsed p = Parse(other);
    ASSERT_EQ(p.endpoints.size(), 2u);
    EXPECT_EQ(U16(p.endpoints[1], 4), c.otherBulk);
    EXPECT_EQ(p.endpoints[0][6], c.speed == 1 ? 8 : 16);
  }
  DeviceConfig lowSpeed = PresetConfig("uvc");
  lowSpeed.identity.speed = 0;
  EXPECT_THROW(BuildDescriptors(lowSpeed, VideoFormats(lowSpeed.mediaTypes)), std::invalid_argument);
}

// The VideoControl interface has one endpoint, the status interrupt endpoint, followed by its
// class-specific descriptor naming the longest status packet.
TEST(Descriptors, VideoControlHasItsStatusEndpoint) {
  DeviceConfig config = PresetConfig("paxi");
  const std::vector<Bytes> all = Split(BuildDescriptors(config, VideoFormats(config.mediaTypes)).configuration);
  auto vc = std::find_if(all.begin(), all.end(), [](const Bytes& d) {
    return d[1] == kInterfaceDescriptor && d[2] == kControlInterface;
  });
  ASSERT_NE(vc, all.end());
  EXPECT_EQ((*vc)[4], 1) << "bNumEndpoints";
  auto ep = std::find_if(vc, all.end(), [](const Bytes& d) { return d[1] == kEndpointDescriptor; });
  ASSERT_NE(ep, all.end());
  EXPECT_EQ((*ep)[2], kStatusEndpoint);
  ASSERT_LT(ep + 2, all.end());
  EXPECT_EQ(ep[1][1], kSsEndpointCompanionDescriptor);  // the PAXI camera runs at SuperSpeed
  EXPECT_EQ(ep[1], (Bytes{6, kSsEndpointCompanionDescriptor, 0, 0, kMaxStatusPacket, 0}));
  EXPECT_EQ(ep[2], (Bytes{5, kCsEndpoint, kEpInterrupt, kMaxStatusPacket, 0}));
  auto next = std::find_if(ep, all.end(), [](const Bytes& d) { return d[1] == kInterfaceDescriptor; });
  ASSERT_NE(next, all.end());
  EXPECT_EQ((*next)[2], kStreamingInterface);
}

// A frame's discrete intervals are listed shortest first whatever order the media types come
// in; the default stays the first media type's, the bit rates span the fastest and slowest.
TEST(Descriptors, FrameIntervalsAscend) {
  DeviceConfig config = PresetConfig("uvc");
  config.mediaTypes = {{PixelFormat::YUY2, 640, 480, 15, 1},
                       {PixelFormat::YUY2, 640, 480, 60, 1},
                       {PixelFormat::YUY2, 640, 480, 30, 1},
                       {PixelFormat::YUY2, 640, 480, 30, 1}};
  Parsed p = Parse(BuildDescriptors(config, VideoFormats(config.mediaTypes)).configuration);
  ASSERT_EQ(p.frames.size(), 1u);
  ASSERT_EQ(p.frames[0].size(), 1u);
  const Bytes& frame = p.frames[0][0];
  ASSERT_EQ(frame[25], 3) << "bFrameIntervalType";
  EXPECT_EQ(U32(frame, 26), 166666u);
  EXPECT_EQ(U32(frame, 30), 333333u);
  EXPECT_EQ(U32(frame, 34), 666666u);
  EXPECT_EQ(U32(frame, 21), 666666u) << "dwDefaultFrameInterval";
  const uint32_t bits = 640 * 480 * 2 * 8;
  auto bitRate = [&](uint32_t interval) {
    return static_cast<uint32_t>(uint64_t{bits} * 10'000'000 / interval);
  };
  EXPECT_EQ(U32(frame, 9), bitRate(666666)) << "dwMinBitRate";
  EXPECT_EQ(U32(frame, 13), bitRate(166666)) << "dwMaxBitRate";
}

// A link carries so much: an uncompressed type comes at the fastest whole rate it carries, or not
// at all; MJPG keeps its rate. The camera's descriptors say so at its speed and at its other one.
TEST(Descriptors, RatesFollowWhatTheLinkCarries) {
  const std::vector<MediaType> types = PresetConfig("uvc").mediaTypes;  // 30 fps each
  struct Case {
    int speed;
    std::vector<std::pair<size_t, uint32_t>> offered;  // index into `types`, frames a second
  };
  const Case cases[] = {
      // 1 MB/s: 640x480 YUY2 and RGB24 once a second, the MJPG types as they are.
      {1, {{0, 1}, {5, 30}, {6, 30}, {7, 1}}},
      // 40 MB/s: 1280x720 YUY2 at 21, 1920x1080 YUY2 and UYVY at 9, NV12 at 12.
      {2, {{0, 30}, {1, 21}, {2, 9}, {3, 9}, {4, 12}, {5, 30}, {6, 30}, {7, 30}}},
      {3, {{0, 30}, {1, 30}, {2, 30}, {3, 30}, {4, 30}, {5, 30}, {6, 30}, {7, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    const std::vector<MediaType> offered = OfferedAtSpeed(types, c.speed);
    ASSERT_EQ(offered.size(), c.offered.size());
    for (size_t i = 0; i < offered.size(); ++i) {
      const MediaType& want = types[c.offered[i].first];
      EXPECT_EQ(offered[i].format, want.format);
      EXPECT_EQ(offered[i].width, want.width);
      EXPECT_EQ(offered[i].fpsNumerator, c.offered[i].second);
      EXPECT_EQ(offered[i].fpsDenominator, 1u);
    }
  }
  // A 4K YUY2 camera at SuperSpeed: 498 MB/s asked, 19 frames a second carried.
  EXPECT_EQ(OfferedAtSpeed({{PixelFormat::YUY2, 3840, 2160, 30, 1}}, 3).at(0).fpsNumerator, 19u);

  // The high-speed camera as the host sees it: its own media types, and at full speed only the
  // small YUY2 frame, once a second.
  DeviceConfig config = PresetConfig("uvc");
  ASSERT_EQ(config.identity.speed, 2);
  const auto camera = World::Build({config})->Cameras().at(0);
  const std::vector<MediaType> seen = camera->MediaTypes();
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[2].fpsNumerator, 9u);
  UsbDescriptors d = BuildDescriptors(config, VideoFormats(seen));
  const Parsed high = Parse(d.configuration);
  const Parsed full = Parse(d.Find(kOtherSpeedConfigurationDescriptor, 0, 0));
  ASSERT_FALSE(high.frames.empty());
  ASSERT_FALSE(full.frames.empty());
  EXPECT_EQ(high.frames[0].size(), 3u);  // YUY2 at 640x480, 1280x720, 1920x1080
  ASSERT_EQ(full.frames[0].size(), 1u);
  EXPECT_EQ(U32(full.frames[0][0], 21), 10'000'000u) << "dwDefaultFrameInterval";
}

TEST(Descriptors, CameraWithoutDescribableMediaIsRefused) {
  DeviceConfig config = PresetConfig("uvc");
  config.mediaTypes.clear();
  EXPECT_THROW(BuildDescriptors(config, VideoFormats(config.mediaTypes)), std::invalid_argument);
}

TEST(Descriptors, LongNamesAreCutToOneDescriptor) {
  DeviceConfig config = PresetConfig("uvc");
  config.identity.friendlyName = std::string(300, 'x');
  UsbDescriptors d = BuildDescriptors(config, VideoFormats(config.mediaTypes));
  Bytes product = d.Find(kStringDescriptor, d.device[15], 0x0409);
  EXPECT_EQ(product.size(), 254u);
  EXPECT_EQ(product[0], 254);
}

TEST(Descriptors, ControlBitsFollowTheClassTables) {
  EXPECT_EQ(ControlBit(uvc::kProcessingUnitId, uvc::kPuBrightness), 0);
  EXPECT_EQ(ControlBit(uvc::kProcessingUnitId, uvc::kPuGain), 9);
  EXPECT_EQ(ControlBit(uvc::kCameraTerminalId, uvc::kCtIrisAbsolute), 7);
  EXPECT_EQ(ControlBit(uvc::kCameraTerminalId, uvc::kCtRollAbsolute), 13);
  EXPECT_EQ(ControlBit(uvc::kProcessingUnitId, 0x40), -1);
  EXPECT_EQ(ControlBit(uvc::kExtensionUnitId, 1), -1);
}

}  // namespace
}  // namespace camemu::usb
