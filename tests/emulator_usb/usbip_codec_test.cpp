// The USB/IP message codec: byte-exact headers and the headers it refuses.
#include <gtest/gtest.h>

#include "camemu/usb/usbip_codec.h"

namespace camemu::usb::usbip {
namespace {

// A GET_DESCRIPTOR(device, 18 bytes) submit as vhci_hcd sends it.
const Header kGetDescriptor = {
    0, 0, 0, 1,  0, 0, 0, 7,  0, 1, 0, 2,  0, 0, 0, 1,  0, 0, 0, 0,
    0, 0, 2, 0,  0, 0, 0, 18, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
    0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};

TEST(UsbipCodec, DecodesASubmit) {
  auto command = DecodeCommand(kGetDescriptor);
  ASSERT_TRUE(std::holds_alternative<Submit>(command));
  const Submit& s = std::get<Submit>(command);
  EXPECT_EQ(s.seqnum, 7u);
  EXPECT_EQ(s.devid, 0x00010002u);
  EXPECT_EQ(s.direction, kDirIn);
  EXPECT_EQ(s.ep, 0u);
  EXPECT_EQ(s.transferFlags, 0x200u);
  EXPECT_EQ(s.bufferLength, 18u);
  EXPECT_EQ(s.setup, (std::array<uint8_t, 8>{0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}));
  EXPECT_EQ(s.TrailingBytes(), 0u);
  EXPECT_EQ(EncodeSubmit(s), kGetDescriptor);
}

TEST(UsbipCodec, TrailingBytesOfOutAndIsochronousSubmits) {
  Submit s;
  s.direction = kDirOut;
  s.bufferLength = 34;
  EXPECT_EQ(s.TrailingBytes(), 34u);
  s.numberOfPackets = -1;  // not isochronous
  EXPECT_EQ(s.TrailingBytes(), 34u);
  s.numberOfPackets = 3;
  EXPECT_EQ(s.TrailingBytes(), 34u + 3 * kIsoDescriptorSize);
  s.direction = kDirIn;
  EXPECT_EQ(s.TrailingBytes(), 3 * kIsoDescriptorSize);
}

TEST(UsbipCodec, RepliesAreByteExact) {
  Header ret = EncodeRetSubmit(7, -32, 0x01020304);
  Header want{};
  want[3] = 3;
  want[7] = 7;
  want[20] = want[21] = want[22] = 0xFF;
  want[23] = 0xE0;  // -32
  want[24] = 1, want[25] = 2, want[26] = 3, want[27] = 4;
  EXPECT_EQ(ret, want);
  Return r = DecodeReturn(ret);
  EXPECT_EQ(r.command, kRetSubmit);
  EXPECT_EQ(r.seqnum, 7u);
  EXPECT_EQ(r.status, -32);
  EXPECT_EQ(r.actualLength, 0x01020304u);

  r = DecodeReturn(EncodeRetUnlink(9, -104));
  EXPECT_EQ(r.command, kRetUnlink);
  EXPECT_EQ(r.seqnum, 9u);
  EXPECT_EQ(r.status, -104);
  EXPECT_EQ(r.actualLength, 0u);

  auto unlink = DecodeCommand(EncodeUnlink({10, 0x10002, 7}));
  ASSERT_TRUE(std::holds_alternative<Unlink>(unlink));
  EXPECT_EQ(std::get<Unlink>(unlink).seqnum, 10u);
  EXPECT_EQ(std::get<Unlink>(unlink).unlinkSeqnum, 7u);
}

TEST(UsbipCodec, RefusesHeadersItCannotFollow) {
  struct Case {
    size_t offset;
    uint32_t value;
    const char* reason;
  } cases[] = {
      {0, 0, "unknown command 0x00000000"},
      {0, kRetSubmit, "unknown command 0x00000003"},  // replies never come from the host
      {0, 0x01000000, "unknown command 0x01000000"},
      {12, 2, "direction"},
      {24, kMaxTransferLength + 1, "transfer length"},
      {24, 0xFFFFFFFF, "transfer length"},
      {32, static_cast<uint32_t>(-2), "packet count"},
      {32, kMaxIsoPackets + 1, "packet count"},
  };
  for (const Case& c : cases) {
    Header h = kGetDescriptor;
    for (int i = 0; i < 4; ++i) h[c.offset + i] = static_cast<uint8_t>(c.value >> (24 - 8 * i));
    auto command = DecodeCommand(h);
    ASSERT_TRUE(std::holds_alternative<Malformed>(command)) << c.reason;
    EXPECT_NE(std::get<Malformed>(command).reason.find(c.reason), std::string::npos)
        << std::get<Malformed>(command).reason;
  }
  Header h = kGetDescriptor;
  h[27] = 0, h[26] = 0, h[25] = 0, h[24] = 1;  // exactly the largest transfer
  EXPECT_TRUE(std::holds_alternative<Submit>(DecodeCommand(h)));
}

}  // namespace
}  // namespace camemu::usb::usbip
