// FX3 boot images, the ROM boot loader and the flash programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <memory>

#include "byte_order.h"
#include "camemu/device_clock.h"
#include "camemu/fx3_firmware.h"
#include "camemu/inspector.h"
#include "camemu/uvc_protocol.h"
#include "camemu/world.h"
#include "fx3boot/fx3_boot_devices.h"

namespace camemu::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kVendorIn = 0xC0;

const char* const kRealImage = ORVIXSDK_TESTDATA_DIR "/fx3/cyfxflashprog.img";

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A boot image from sections whose sizes are whole words.
Bytes MakeImage(const std::vector<Fx3Section>& sections, uint32_t entry) {
  Bytes image{'C', 'Y', 0x1C, 0xB0};
  uint32_t sum = 0;
  for (const Fx3Section& s : sections) {
    PutLe32(image, uint32_t(s.data.size() / 4));
    PutLe32(image, s.address);
    image.insert(image.end(), s.data.begin(), s.data.end());
    for (size_t i = 0; i < s.data.size(); i += 4) {
      sum += uint32_t(s.data[i]) | uint32_t(s.data[i + 1]) << 8 | uint32_t(s.data[i + 2]) << 16 |
             uint32_t(s.data[i + 3]) << 24;
    }
  }
  PutLe32(image, 0);
  PutLe32(image, entry);
  PutLe32(image, sum);
  return image;
}

Status Transfer(UsbBootDevice& device, uint8_t type, uint8_t request, uint16_t value,
                uint16_t index, Bytes& data) {
  size_t transferred = 0;
  const Status status = device.ControlTransfer({type, request, value, index}, data, transferred);
  EXPECT_EQ(transferred, status == Status::Ok ? data.size() : 0u);
  return status;
}

// Downloads a program the way the host does: 2048-byte pieces, each read back, then the jump.
void Download(UsbBootDevice& loader, const Fx3Program& program) {
  for (const Fx3Section& s : program.sections) {
    for (size_t done = 0; done < s.data.size(); done += 2048) {
      const uint32_t address = s.address + uint32_t(done);
      Bytes piece(s.data.begin() + done,
                  s.data.begin() + std::min(s.data.size(), done + 2048));
      ASSERT_EQ(Transfer(loader, kVendorOut, 0xA0, address & 0xFFFF, address >> 16, piece),
                Status::Ok);
      Bytes back(piece.size());
      ASSERT_EQ(Transfer(loader, kVendorIn, 0xA0, address & 0xFFFF, address >> 16, back),
                Status::Ok);
      ASSERT_EQ(back, piece) << std::hex << address;
    }
  }
  Bytes none;
  ASSERT_EQ(Transfer(loader, kVendorOut, 0xA0, program.entry & 0xFFFF, program.entry >> 16, none),
            Status::Ok);
}

TEST(Fx3BootImage, RealImageParses) {
  if (!std::filesystem::exists(kRealImage)) GTEST_SKIP() << "no FX3 test image at " << kRealImage;
  std::string error;
  const auto image = Fx3BootImage::Parse(ReadFile(kRealImage), &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->control, 0x1C);
  EXPECT_EQ(image->type, 0xB0);
  EXPECT_EQ(image->program.entry, 0x4000BDFCu);
  const std::pair<uint32_t, size_t> expected[] = {
      {0x00000100, 9512}, {0x40003000, 65536}, {0x40013000, 42356}, {0x40030000, 7716}};
  ASSERT_EQ(image->program.sections.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(image->program.sections[i].address, expected[i].first) << i;
    EXPECT_EQ(image->program.sections[i].data.size(), expected[i].second) << i;
  }
}

TEST(Fx3BootImage, MalformedImagesAreRefused) {
  const Bytes good = MakeImage({{0x40003000, Bytes{1, 2, 3, 4, 5, 6, 7, 8}}}, 0x40003000);
  ASSERT_TRUE(Fx3BootImage::Parse(good, nullptr));
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"signature", with(1, 'X')},
      {"data image", with(2, 0x1D)},
      {"image type", with(3, 0xB2)},
      {"no sections", Bytes(good.begin(), good.begin() + 4)},
      {"truncated section header", Bytes(good.begin(), good.begin() + 10)},
      {"section past the end", Bytes(good.begin(), good.begin() + 18)},
      {"absurd section length", [&] {
         Bytes b = good;
         b[4] = b[5] = b[6] = b[7] = 0xFF;
         return b;
       }()},
      {"no entry section", Bytes(good.begin(), good.begin() + 20)},
      {"missing checksum", Bytes(good.begin(), good.end() - 4)},
      {"checksum", with(good.size() - 1, good.back() ^ 1)},
      {"data changed", with(12, 9)},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Fx3BootImage::Parse(c.bytes, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(Fx3BootLoader, RealImageDownloadsAndStarts) {
  if (!std::filesystem::exists(kRealImage)) GTEST_SKIP() << "no FX3 test image at " << kRealImage;
  const auto image = Fx3BootImage::Parse(ReadFile(kRealImage), nullptr);
  ASSERT_TRUE(image);
  std::optional<Fx3Program> started;
  Fx3BootLoader loader(kFx3BootLoaderProductId, [&](const Fx3Program& p) { started = p; });
  ASSERT_NO_FATAL_FAILURE(Download(loader, image->program));

  ASSERT_TRUE(started);
  EXPECT_EQ(started->entry, image->program.entry);
  // Sections that touch in RAM come back as one.
  for (const Fx3Section& s : image->program.sections) {
    EXPECT_TRUE(std::any_of(started->sections.begin(), started->sections.end(), [&](auto& t) {
      return t.address <= s.address && s.address + s.data.size() <= t.address + t.data.size() &&
             std::equal(s.data.begin(), s.data.end(), t.data.begin() + (s.address - t.address));
    })) << std::hex << s.address;
  }
  EXPECT_EQ(started->sections.size(), 3u);
  EXPECT_FALSE(loader.Present());
  Bytes probe(1);
  EXPECT_EQ(Transfer(loader, kVendorIn, 0xA0, 0, 0, probe), Status::Gone);
  loader.Reset();
  EXPECT_TRUE(loader.Present());
  EXPECT_EQ(loader.ReadRam(0x40003000, 4), Bytes(4, 0));
}

TEST(Fx3BootLoader, Identities) {
  for (uint16_t pid : {kFx3BootLoaderProductId, kFx3BootLoaderAltProductId}) {
    Fx3BootLoader loader(pid, nullptr);
    EXPECT_EQ(loader.VendorId(), 0x04B4);
    EXPECT_EQ(loader.ProductId(), pid);
    Bytes probe(1);  // the host's boot-loader check
    EXPECT_EQ(Transfer(loader, kVendorIn, 0xA0, 0, 0, probe), Status::Ok);
    Bytes version(4);  // the ROM's version word, as fxload reads it
    EXPECT_EQ(Transfer(loader, kVendorIn, 0xA0, 0x0020, 0xFFFF, version), Status::Ok);
    EXPECT_EQ(version, (Bytes{0x01, 0x00, 0x00, 0x00}));
  }
  Fx3FlashProgrammer programmer(std::make_shared<Fx3Storage>(Fx3Storage::Config{}));
  EXPECT_EQ(programmer.VendorId(), 0x04B4);
  EXPECT_EQ(programmer.ProductId(), 0x4720);
}

TEST(Fx3BootLoader, RefusesWhatItCannotDo) {
  bool jumped = false;
  Fx3BootLoader loader(kFx3BootLoaderProductId, [&](const Fx3Program&) { jumped = true; });
  const struct {
    const char* name;
    uint8_t type;
    uint8_t request;
    uint32_t address;
    size_t size;
  } cases[] = {
      {"standard request", 0x00, 0xA0, 0x40000000, 4},
      {"class request", 0x20, 0xA0, 0x40000000, 4},
      {"other vendor request", kVendorOut, 0xA1, 0x40000000, 4},
      {"unmapped RAM", kVendorOut, 0xA0, 0x20000000, 4},
      {"past the end of the TCM", kVendorOut, 0xA0, 0x00003FFE, 4},
      {"past the end of system RAM", kVendorIn, 0xA0, 0x4007FFFF, 2},
      {"longer than a transfer", kVendorOut, 0xA0, 0x40000000, 4097},
      {"jump outside RAM", kVendorOut, 0xA0, 0x20000000, 0},
      {"jump into RAM nothing was loaded to", kVendorOut, 0xA0, 0x40000000, 0},
      {"write to the ROM", kVendorOut, 0xA0, 0xFFFF0020, 4},
      {"jump into the ROM", kVendorOut, 0xA0, 0xFFFF0000, 0},
      {"past the end of the ROM", kVendorIn, 0xA0, 0xFFFF7FFE, 4},
  };
  for (const auto& c : cases) {
    Bytes data(c.size, 0x5A);
    EXPECT_EQ(Transfer(loader, c.type, c.request, c.address & 0xFFFF, c.address >> 16, data),
              Status::Stall)
        << c.name;
  }
  EXPECT_FALSE(jumped);
  EXPECT_TRUE(loader.Present());
  EXPECT_EQ(loader.ReadRam(0x40000000, 4), Bytes(4, 0));
  EXPECT_TRUE(loader.ReadRam(0x20000000, 4).empty());
}

TEST(Fx3BootLoader, OverlappingWritesMergeIntoOneSection) {
  std::optional<Fx3Program> started;
  Fx3BootLoader loader(kFx3BootLoaderProductId, [&](const Fx3Program& p) { started = p; });
  Bytes a(8, 0x11), b(8, 0x22), none;
  ASSERT_EQ(Transfer(loader, kVendorOut, 0xA0, 0x1004, 0x4000, b), Status::Ok);
  ASSERT_EQ(Transfer(loader, kVendorOut, 0xA0, 0x1000, 0x4000, a), Status::Ok);
  ASSERT_EQ(Transfer(loader, kVendorOut, 0xA0, 0x0100, 0x0000, a), Status::Ok);
  ASSERT_EQ(Transfer(loader, kVendorOut, 0xA0, 0x1000, 0x4000, none), Status::Ok);
  ASSERT_TRUE(started);
  ASSERT_EQ(started->sections.size(), 2u);
  EXPECT_EQ(started->sections[0].address, 0x100u);
  EXPECT_EQ(started->sections[1].address, 0x40001000u);
  EXPECT_EQ(started->sections[1].data,
            (Bytes{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
}

class FlashProgrammerTest : public ::testing::Test {
 protected:
  Status Out(uint8_t request, uint16_t value, uint16_t index, Bytes data) {
    return Transfer(programmer_, kVendorOut, request, value, index, data);
  }
  Bytes In(uint8_t request, uint16_t value, uint16_t index, size_t size) {
    Bytes data(size);
    if (Transfer(programmer_, kVendorIn, request, value, index, data) != Status::Ok) data.clear();
    return data;
  }

  Bytes Eeprom() const { return storage_->Bytes(Fx3Memory::I2cEeprom); }

  std::shared_ptr<Fx3Storage> storage_ = std::make_shared<Fx3Storage>(Fx3Storage::Config{});
  Fx3FlashProgrammer programmer_{storage_};
};

TEST_F(FlashProgrammerTest, I2cEepromBlocks) {
  ASSERT_EQ(Out(0xBA, 0, 0xFFFE, {1, 2}), Status::Ok);
  ASSERT_EQ(Out(0xBA, 1, 0x0000, {3, 4}), Status::Ok);  // second device select
  const Bytes eeprom = Eeprom();
  ASSERT_EQ(eeprom.size(), 128u * 1024);
  EXPECT_EQ(Bytes(eeprom.begin() + 0xFFFE, eeprom.begin() + 0x10002), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(In(0xBB, 1, 0x0000, 2), (Bytes{3, 4}));

  EXPECT_EQ(Out(0xBA, 0, 0xFFFF, {1, 2}), Status::Stall);  // would run into the next device
  EXPECT_EQ(Out(0xBA, 2, 0x0000, {1}), Status::Stall);     // no third device
  EXPECT_EQ(Out(0xBA, 0, 0, Bytes(4097, 0)), Status::Stall);
  EXPECT_TRUE(In(0xBA, 0, 0, 2).empty());                  // a write request cannot read
  EXPECT_EQ(Eeprom(), eeprom);
}

TEST_F(FlashProgrammerTest, SpiFlashEraseWriteAndPoll) {
  ASSERT_EQ(Out(0xC2, 0x0000, 0x0100, {0xF0, 0x0F}), Status::Ok);  // page 0x100: 0x10000
  ASSERT_EQ(Out(0xC2, 0x0000, 0x0100, {0x3C, 0xFF}), Status::Ok);  // over written cells
  EXPECT_EQ(In(0xC3, 0, 0x0100, 3), (Bytes{0x30, 0x0F, 0xFF}));
  EXPECT_EQ(In(0xC4, 0, 0, 1), Bytes{0x00});  // nothing in progress

  ASSERT_EQ(Out(0xC4, 1, 1, {}), Status::Ok);  // erase sector 1
  EXPECT_EQ(In(0xC3, 0, 0x0100, 2), (Bytes{0xFF, 0xFF}));

  EXPECT_EQ(Out(0xC4, 1, 16, {}), Status::Stall);        // beyond 1 MiB
  EXPECT_EQ(Out(0xC2, 0, 0x1000, {1}), Status::Stall);   // page beyond 1 MiB
  EXPECT_EQ(Out(0xC4, 1, 1, {1}), Status::Stall);        // erase carries no data
  EXPECT_TRUE(In(0xC4, 0, 0, 2).empty());
  EXPECT_EQ(Out(0xB1, 0, 0, {}), Status::Stall);         // not a programmer request

  programmer_.SetPresent(false);
  EXPECT_EQ(Out(0xC4, 1, 1, {}), Status::Gone);
}

// The memories take their time: an erase runs on after its request while the poll answers 1,
// and whatever needs the flash meanwhile waits; writes are answered once their pages are done.
TEST(FlashProgrammerTiming, EraseBusyAndWriteTimes) {
  device_clock::SetDriven(true);
  using std::chrono::microseconds;
  const Fx3MemoryTiming timing{microseconds(4000), microseconds(100000), microseconds(600)};
  Fx3FlashProgrammer programmer(std::make_shared<Fx3Storage>(Fx3Storage::Config{}), timing);
  const auto since = [start = device_clock::Now()] { return device_clock::Now() - start; };
  Bytes none, poll(1), page(2048, 0x5A);
  ASSERT_EQ(Transfer(programmer, kVendorOut, 0xC4, 1, 2, none), Status::Ok);
  EXPECT_EQ(since(), microseconds(0));
  ASSERT_EQ(Transfer(programmer, kVendorIn, 0xC4, 0, 0, poll), Status::Ok);
  EXPECT_EQ(poll[0], 1);
  device_clock::Advance(microseconds(99999));
  ASSERT_EQ(Transfer(programmer, kVendorIn, 0xC4, 0, 0, poll), Status::Ok);
  EXPECT_EQ(poll[0], 1);
  device_clock::Advance(microseconds(1));
  ASSERT_EQ(Transfer(programmer, kVendorIn, 0xC4, 0, 0, poll), Status::Ok);
  EXPECT_EQ(poll[0], 0);

  // A write during the next erase starts after it: 100 ms, then eight pages.
  ASSERT_EQ(Transfer(programmer, kVendorOut, 0xC4, 1, 2, none), Status::Ok);
  ASSERT_EQ(Transfer(programmer, kVendorOut, 0xC2, 0, 0x200, page), Status::Ok);
  EXPECT_EQ(since(), microseconds(200000 + 8 * 600));
  // An EEPROM write: sixteen 128-byte pages, each a write cycle.
  ASSERT_EQ(Transfer(programmer, kVendorOut, 0xBA, 0, 0, page), Status::Ok);
  EXPECT_EQ(since(), microseconds(200000 + 8 * 600 + 16 * 4000));
  device_clock::SetDriven(false);
}

TEST_F(FlashProgrammerTest, SizesTheRequestsCannotReachAreRefused) {
  Fx3Storage::Config config;
  config.eepromSize = 9 * 0x10000;
  EXPECT_THROW(Fx3Storage{config}, std::invalid_argument);
  config = {};
  config.spiFlash.assign(config.spiFlashSize + 1, 0);
  EXPECT_THROW(Fx3Storage{config}, std::invalid_argument);
}

TEST_F(FlashProgrammerTest, ImageWrittenToTheEepromBootsTheSameProgram) {
  if (!std::filesystem::exists(kRealImage)) GTEST_SKIP() << "no FX3 test image at " << kRealImage;
  const Bytes file = ReadFile(kRealImage);
  for (size_t done = 0; done < file.size(); done += 2048) {
    const Bytes piece(file.begin() + done, file.begin() + std::min(file.size(), done + 2048));
    ASSERT_EQ(Out(0xBA, uint16_t(done >> 16), uint16_t(done), piece), Status::Ok) << done;
  }
  const auto booted = Fx3BootImage::Parse(Eeprom(), nullptr);  // the ROM's view
  const auto original = Fx3BootImage::Parse(file, nullptr);
  ASSERT_TRUE(booted && original);
  EXPECT_EQ(booted->program.entry, original->program.entry);
  EXPECT_EQ(booted->program.sections.back().data, original->program.sections.back().data);
}


TEST(Fx3Programs, KnownByWhatTheyAre) {
  const auto firmware = Fx3BootImage::Parse(BuildCameraFirmwareImage({25, 1, 2, 3}), nullptr);
  ASSERT_TRUE(firmware);
  const Fx3ProgramId programmers[] = {kCypressFlashProgrammer};
  auto identity = IdentifyFx3Program(firmware->program, programmers);
  EXPECT_EQ(identity.kind, Fx3ProgramIdentity::Kind::CameraFirmware);
  EXPECT_EQ(identity.version, (std::array<uint8_t, 4>{25, 1, 2, 3}));
  EXPECT_EQ(Fx3Checksum(firmware->program), firmware->checksum);

  if (!std::filesystem::exists(kRealImage)) GTEST_SKIP() << "no FX3 test image at " << kRealImage;
  auto real = Fx3BootImage::Parse(ReadFile(kRealImage), nullptr);
  ASSERT_TRUE(real);
  EXPECT_EQ(Fx3Checksum(real->program), 0xDD2BA6D0u);
  EXPECT_EQ(IdentifyFx3Program(real->program, programmers).kind,
            Fx3ProgramIdentity::Kind::FlashProgrammer);
  EXPECT_EQ(IdentifyFx3Program(real->program, {}).kind, Fx3ProgramIdentity::Kind::Unknown);
  real->program.sections[1].data[0] ^= 1;  // another build: another checksum
  EXPECT_EQ(IdentifyFx3Program(real->program, programmers).kind,
            Fx3ProgramIdentity::Kind::Unknown);
}

// A camera through program mode, the flash programmer and power cycles, as a host drives it.
class Fx3CameraBoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kRealImage)) GTEST_SKIP() << "no FX3 test image at " << kRealImage;
  }
  void Build() {
    DeviceConfig config = PresetConfig("paxi");
    config.timing.reenumerate = {};  // what leaves the bus is back at the next look
    world_ = World::Build({config});
  }
  std::shared_ptr<Camera> Cam() { return world_->Cameras().at(0); }
  std::shared_ptr<UsbBootDevice> Only(uint16_t productId) {
    const auto devices = world_->BootDevices();
    EXPECT_EQ(devices.size(), 1u);
    if (devices.size() != 1 || devices[0]->ProductId() != productId) return nullptr;
    return devices[0];
  }
  Bytes Version() {
    Bytes b(4);
    return Cam()->ControlRequest(uvc::kGetCur, uvc::kExtensionUnitId, 1, b) == Status::Ok ? b
                                                                                           : Bytes{};
  }
  // Program mode, then the flash programmer from the real image.
  std::shared_ptr<UsbBootDevice> FlashProgrammer() {
    Bytes on{1};
    if (Cam()->Present()) {
      EXPECT_EQ(Cam()->ControlRequest(uvc::kSetCur, uvc::kExtensionUnitId, 2, on), Status::Ok);
    }
    auto loader = Only(0x00F3);  // as the bus shows it
    if (!loader) return nullptr;
    Download(*loader, Fx3BootImage::Parse(ReadFile(kRealImage), nullptr)->program);
    return Only(0x4720);
  }
  static void WriteSpi(UsbBootDevice& programmer, const Bytes& image) {
    Bytes none;
    ASSERT_EQ(Transfer(programmer, kVendorOut, 0xC4, 1, 0, none), Status::Ok);
    for (size_t done = 0; done < image.size(); done += 2048) {
      Bytes piece(image.begin() + done, image.begin() + std::min(image.size(), done + 2048));
      ASSERT_EQ(Transfer(programmer, kVendorOut, 0xC2, 0, uint16_t(done / 256), piece), Status::Ok);
    }
  }

  std::shared_ptr<World> world_;
};

TEST_F(Fx3CameraBoot, NewFirmwareInFlashBootsAtTheNextPowerCycle) {
  Build();
  EXPECT_EQ(Version(), (Bytes{24, 7, 3, 1}));
  auto programmer = FlashProgrammer();
  ASSERT_TRUE(programmer);
  ASSERT_NO_FATAL_FAILURE(WriteSpi(*programmer, BuildCameraFirmwareImage({25, 1, 0, 2})));
  EXPECT_FALSE(Cam()->Present());
  Cam()->Inspect().PowerCycle();
  EXPECT_TRUE(world_->BootDevices().empty());
  EXPECT_EQ(Version(), (Bytes{25, 1, 0, 2}));

  // A corrupt image, then an erased flash: the ROM falls back to its USB boot loader.
  programmer = FlashProgrammer();
  ASSERT_TRUE(programmer);
  Bytes image = BuildCameraFirmwareImage({25, 1, 0, 3});
  image[100] ^= 0x10;
  ASSERT_NO_FATAL_FAILURE(WriteSpi(*programmer, image));
  Cam()->Inspect().PowerCycle();
  EXPECT_FALSE(Cam()->Present());
  programmer = FlashProgrammer();  // from the boot loader the ROM left on the bus
  ASSERT_TRUE(programmer);
  Bytes none;
  ASSERT_EQ(Transfer(*programmer, kVendorOut, 0xC4, 1, 0, none), Status::Ok);
  Cam()->Inspect().PowerCycle();
  EXPECT_FALSE(Cam()->Present());
  EXPECT_TRUE(Only(0x00F3));
}

TEST_F(Fx3CameraBoot, StateDirectoryCarriesTheMemoriesToTheNextProcess) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("camemu-state-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ::setenv("ORVIXSDK_CAMEMU_STATE", dir.c_str(), 1);
  Build();
  auto programmer = FlashProgrammer();
  ASSERT_TRUE(programmer);
  ASSERT_NO_FATAL_FAILURE(WriteSpi(*programmer, BuildCameraFirmwareImage({25, 2, 0, 0})));
  programmer.reset();
  Build();  // the next process: powers up from what the last one left
  EXPECT_EQ(Version(), (Bytes{25, 2, 0, 0}));

  // A state file of the wrong size is not this board's memory: factory content again.
  std::filesystem::resize_file(dir / "camera0-2b7a-0822.spi-flash.bin", 100);
  Build();
  EXPECT_EQ(Version(), (Bytes{24, 7, 3, 1}));
  ::unsetenv("ORVIXSDK_CAMEMU_STATE");
  Build();
  EXPECT_EQ(Version(), (Bytes{24, 7, 3, 1}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace camemu::test
