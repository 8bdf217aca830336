// The micro-controller's boot-strap loader as the host reaches it over I2C.
#include <gtest/gtest.h>

#include <numeric>
#include <string_view>

#include "bootdata/bootdata_image.h"
#include "bsl_host.h"

namespace camemu::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A 9-byte message response read as the 12 bytes of a verification answer.
Bytes Padded(Bytes response) {
  response.resize(12, 0xFF);
  return response;
}

TEST(BslCrc32, CheckValues) {
  constexpr std::string_view kCheck = "123456789";
  const Bytes check(kCheck.begin(), kCheck.end());
  // The usual CRC-32 check value 0xCBF43926, without its final inversion.
  EXPECT_EQ(BslCrc32(check), 0x340BC6D9u);
  EXPECT_EQ(BslCrc32({}), 0xFFFFFFFFu);
  EXPECT_EQ(BslCrc32(Bytes{0x00}), 0x2DFD1072u);
}

TEST(BslCrc32, PacketsOfTheLoaderDescription) {
  const struct {
    const char* name;
    Bytes core;
    Bytes packet;
  } cases[] = {
      {"connection", {0x12}, {0x80, 0x01, 0x00, 0x12, 0x3A, 0x61, 0x44, 0xDE}},
      {"mass erase", {0x15}, {0x80, 0x01, 0x00, 0x15, 0x99, 0xF4, 0x20, 0x40}},
      {"start application", {0x40}, {0x80, 0x01, 0x00, 0x40, 0xE2, 0x51, 0x21, 0x5B}},
  };
  for (const auto& c : cases) EXPECT_EQ(BslPacket(c.core), c.packet) << c.name;
}

class BootLoaderTest : public ::testing::Test {
 protected:
  static PaxsMcuConfig Config() {
    PaxsMcuConfig config;
    std::iota(config.bslPassword.begin(), config.bslPassword.end(), uint8_t{0x30});
    return config;
  }

  void SetUp() override { ASSERT_TRUE(mcu_.SetBootMode(1)); }

  // Sends one packet and returns its acknowledgement byte (-1 when none can be read).
  int Send(const Bytes& packet) {
    EXPECT_TRUE(SendPacket(mcu_, packet));
    const Bytes ack = ReadAnswer(mcu_, 1);
    return ack.empty() ? -1 : ack[0];
  }
  // Sends a command expecting the acknowledgement 0x00, and returns its core response.
  Bytes Command(const Bytes& core, size_t responseSize = 9) {
    EXPECT_EQ(Send(BslPacket(core)), 0x00);
    return ReadAnswer(mcu_, responseSize);
  }
  Bytes Unlock(const std::array<uint8_t, 32>& password) {
    Bytes core{0x21};
    core.insert(core.end(), password.begin(), password.end());
    return Command(core);
  }
  Bytes Program(uint32_t address, std::span<const uint8_t> data) {
    Bytes core{0x20};
    PutLe32(core, address);
    core.insert(core.end(), data.begin(), data.end());
    return Command(core);
  }
  Bytes Verify(uint32_t address, uint32_t size) {
    Bytes core{0x26};
    PutLe32(core, address);
    PutLe32(core, size);
    return Command(core, 12);
  }
  // Programs `data` in pieces of at most 128 bytes, the host's piece size.
  void ProgramAll(uint32_t address, std::span<const uint8_t> data) {
    for (size_t done = 0; done < data.size(); done += 128) {
      const auto piece = data.subspan(done, std::min<size_t>(128, data.size() - done));
      ASSERT_EQ(Program(address + uint32_t(done), piece), MessageResponse(0x00)) << done;
    }
  }

  PaxsMcu mcu_{Config()};
};

TEST_F(BootLoaderTest, ProbeByteIsAnsweredOnlyByTheLoader) {
  Bytes probe(1);
  ASSERT_TRUE(mcu_.Read(0xBB, 1, probe));
  EXPECT_EQ(probe[0], 0x51);

  ASSERT_TRUE(mcu_.SetBootMode(0));
  EXPECT_FALSE(mcu_.InBootLoader());
  EXPECT_FALSE(mcu_.Read(0xBB, 1, probe));  // the application has no 1-byte registers
  EXPECT_FALSE(mcu_.SetBootMode(2));
  EXPECT_FALSE(mcu_.InBootLoader());
}

TEST_F(BootLoaderTest, ConnectionIsOnlyAcknowledged) {
  EXPECT_EQ(Send({0x80, 0x01, 0x00, 0x12, 0x3A, 0x61, 0x44, 0xDE}), 0x00);
  EXPECT_TRUE(ReadAnswer(mcu_, 9).empty());  // no core response follows
  Bytes probe(1);
  ASSERT_TRUE(mcu_.Read(0xBB, 1, probe));
  EXPECT_EQ(probe[0], 0x51);
}

TEST_F(BootLoaderTest, UnlockNeedsTheProvisionedPassword) {
  auto wrong = Config().bslPassword;
  wrong[31] ^= 1;
  EXPECT_EQ(Unlock(wrong), MessageResponse(0x02));
  EXPECT_FALSE(mcu_.BootLoaderUnlocked());

  EXPECT_EQ(Command(Bytes(1, 0x21)), MessageResponse(0x02));  // no password at all
  EXPECT_FALSE(mcu_.BootLoaderUnlocked());

  EXPECT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  EXPECT_TRUE(mcu_.BootLoaderUnlocked());

  // Leaving and entering the loader locks it again.
  ASSERT_TRUE(mcu_.SetBootMode(0));
  ASSERT_TRUE(mcu_.SetBootMode(1));
  EXPECT_FALSE(mcu_.BootLoaderUnlocked());
}

TEST_F(BootLoaderTest, LockedLoaderLeavesTheFlashAlone) {
  const Bytes before = mcu_.ReadFlash(0, PaxsFlashLayout::kFlashSize);
  EXPECT_EQ(Command({0x15}), MessageResponse(0x01));
  EXPECT_EQ(Program(0, Bytes(8, 0x00)), MessageResponse(0x01));
  EXPECT_EQ(Verify(0, 16), Padded(MessageResponse(0x01)));
  EXPECT_EQ(mcu_.ReadFlash(0, PaxsFlashLayout::kFlashSize), before);
}

TEST_F(BootLoaderTest, EraseProgramVerifyAndStartTheNewApplication) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  ASSERT_EQ(Command({0x15}), MessageResponse(0x00));
  EXPECT_EQ(mcu_.ReadFlash(0, PaxsFlashLayout::kFlashSize),
            Bytes(PaxsFlashLayout::kFlashSize, 0xFF));

  BootdataParams params;
  params.productName = "PAXS-NEW";
  params.contentLen = 0x18000 - params.contentOffset;  // two verification windows
  const PaxsSections sections = BuildPaxsSections(params, {25, 1, 2, 3}, 300);
  ProgramAll(PaxsFlashLayout::kControlAddr, sections.control);
  ProgramAll(PaxsFlashLayout::kBootdataAddr, sections.bootdata);

  // The verification response: 08 05 00 32, the range's CRC, the response's own CRC.
  const Bytes response = Verify(PaxsFlashLayout::kControlAddr, 300);
  ASSERT_EQ(response.size(), 12u);
  Bytes expected{0x08, 0x05, 0x00, 0x32};
  PutLe32(expected, BslCrc32(sections.control));
  PutLe32(expected, BslCrc32(std::span(expected).subspan(3, 5)));
  EXPECT_EQ(response, expected);
  for (uint32_t window = 0; window < sections.bootdata.size(); window += 0x10000) {
    const uint32_t size = std::min<uint32_t>(0x10000, uint32_t(sections.bootdata.size()) - window);
    const Bytes answer = Verify(PaxsFlashLayout::kBootdataAddr + window, size);
    Bytes crc;
    PutLe32(crc, BslCrc32(std::span(sections.bootdata).subspan(window, size)));
    EXPECT_EQ(Bytes(answer.begin() + 4, answer.begin() + 8), crc) << window;
  }

  // The part resets right away: its acknowledgement is never collected.
  ASSERT_TRUE(SendPacket(mcu_, BslPacket({0x40})));
  EXPECT_FALSE(mcu_.InBootLoader());
  Bytes version(4);
  ASSERT_TRUE(mcu_.Read(0x3000, 2, version));
  EXPECT_EQ(version, (Bytes{25, 1, 2, 3}));
  Bytes header(kHeaderV3Size);
  ASSERT_TRUE(mcu_.Read(0x4000, 2, header));
  EXPECT_EQ(header, Bytes(sections.bootdata.begin(), sections.bootdata.begin() + kHeaderV3Size));
}

TEST_F(BootLoaderTest, ProgrammingClearsBitsOnly) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  const Bytes before = mcu_.ReadFlash(0, 4);
  ASSERT_EQ(Program(0, Bytes{0xFF, 0xFF, 0xFF, 0xFF}), MessageResponse(0x00));
  EXPECT_EQ(mcu_.ReadFlash(0, 4), before);  // unerased cells keep their zeros
}

TEST_F(BootLoaderTest, RangesOutsideTheFlashAreRefused) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  const uint32_t end = PaxsFlashLayout::kFlashSize;
  EXPECT_EQ(Program(end - 2, Bytes(4, 0)), MessageResponse(0x05));
  EXPECT_EQ(Program(0xFFFFFFFF, Bytes(4, 0)), MessageResponse(0x05));
  EXPECT_EQ(Verify(end - 2, 4), Padded(MessageResponse(0x05)));
  EXPECT_EQ(Verify(1, 0xFFFFFFFF), Padded(MessageResponse(0x05)));
  // The CRC engine covers at most 64 KiB at a time.
  EXPECT_EQ(Verify(0, 0x10001), Padded(MessageResponse(0x05)));
  EXPECT_EQ(Verify(0, 0x10000)[3], 0x32);
  EXPECT_EQ(mcu_.ReadFlash(end - 2, 2), Bytes(2, 0xFF));
}

TEST_F(BootLoaderTest, MalformedCommandsGetMessages) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  EXPECT_EQ(Command({0x77}), MessageResponse(0x04));              // unknown command
  EXPECT_EQ(Command({0x20, 0, 0, 0, 0}), MessageResponse(0x06));  // program without data
  EXPECT_EQ(Command({0x26, 0, 0, 0, 0}), MessageResponse(0x06));  // verification, no size
  const Bytes block = mcu_.ReadFlash(0, 129);
  EXPECT_EQ(Program(0, Bytes(129, 0)), MessageResponse(0x06));   // more than one write block
  EXPECT_EQ(mcu_.ReadFlash(0, 129), block);
  EXPECT_EQ(Command({0x15, 0x00}), MessageResponse(0x06));
  EXPECT_EQ(Command({0x40, 0x00}), MessageResponse(0x06));
  EXPECT_TRUE(mcu_.InBootLoader());
}

TEST_F(BootLoaderTest, BrokenPacketsAreRejectedWithoutSideEffects) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  const Bytes erase = BslPacket({0x15});
  Bytes badCrc = erase;
  badCrc.back() ^= 0x01;
  Bytes tooBig{0x80, 0x01, 0x04, 0x15};
  tooBig.resize(0x401 + 7, 0);
  const struct {
    const char* name;
    Bytes bytes;
    uint8_t ack;
  } cases[] = {
      {"bad CRC", badCrc, 0x52},
      {"truncated CRC", Bytes(erase.begin(), erase.end() - 1), 0x55},
      {"truncated core", {0x80, 0x09, 0x00, 0x26, 0x00}, 0x55},
      {"trailing byte", [&] { Bytes b = erase; b.push_back(0); return b; }(), 0x55},
      {"length zero", {0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0x53},
      {"length beyond the buffer", tooBig, 0x54},
      {"wrong header", {0x81, 0x01, 0x00, 0x15, 0x99, 0xF4, 0x20, 0x40}, 0x51},
  };
  const Bytes flash = mcu_.ReadFlash(0, PaxsFlashLayout::kFlashSize);
  for (const auto& c : cases) {
    EXPECT_EQ(Send(c.bytes), c.ack) << c.name;
    EXPECT_TRUE(ReadAnswer(mcu_, 9).empty()) << c.name << ": no response after a NACK";
    EXPECT_TRUE(mcu_.BootLoaderUnlocked()) << c.name;
    EXPECT_EQ(mcu_.ReadFlash(0, PaxsFlashLayout::kFlashSize), flash) << c.name;
  }
  // A one-byte write carries no length at all.
  ASSERT_TRUE(mcu_.Write(0x80, 1, {}));
  EXPECT_EQ(ReadAnswer(mcu_, 1), Bytes{0x55});
  // The loader still works afterwards.
  EXPECT_EQ(Verify(0, 4).size(), 12u);
}

TEST_F(BootLoaderTest, UncollectedAnswersAreDroppedByTheNextPacket) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  ASSERT_TRUE(SendPacket(mcu_, BslPacket({0x77})));  // ack and response left unread
  ASSERT_TRUE(SendPacket(mcu_, BslPacket({0x12})));
  EXPECT_EQ(ReadAnswer(mcu_, 1), Bytes{0x00});
  EXPECT_TRUE(ReadAnswer(mcu_, 9).empty());
  // A longer read than the answer is padded; a shorter one drops the rest of it.
  ASSERT_TRUE(SendPacket(mcu_, BslPacket({0x12})));
  EXPECT_EQ(ReadAnswer(mcu_, 3), (Bytes{0x00, 0xFF, 0xFF}));
}

TEST_F(BootLoaderTest, StartWithoutApplicationStaysInTheLoader) {
  ASSERT_EQ(Unlock(Config().bslPassword), MessageResponse(0x00));
  ASSERT_EQ(Command({0x15}), MessageResponse(0x00));
  ASSERT_TRUE(SendPacket(mcu_, BslPacket({0x40})));
  EXPECT_TRUE(mcu_.InBootLoader());
  EXPECT_FALSE(mcu_.BootLoaderUnlocked());
  ASSERT_TRUE(mcu_.SetBootMode(0));
  EXPECT_TRUE(mcu_.InBootLoader());
}

}  // namespace
}  // namespace camemu::test
