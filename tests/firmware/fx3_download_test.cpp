// The boot loader and flash programmer protocols against the emulator's device models: progress
// values, and a transfer failing at every position of each download.
#include <unistd.h>

#include <memory>
#include <optional>

#include "camemu/fx3_firmware.h"
#include "firmware/fx3_download.h"
#include "firmware/fx3_result.h"
#include "fx3_test_files.h"
#include "fx3boot/fx3_boot_devices.h"

namespace orvix::fx3 {
namespace {

// An emulated boot device whose transfer number `failAt` fails (0: none); with `unplug` every
// later one fails too, as when the cable is pulled.
class FaultyDevice : public Fx3BootDevice {
 public:
  FaultyDevice(std::shared_ptr<camemu::UsbBootDevice> device, int failAt = 0, bool unplug = false)
      : device_(std::move(device)), failAt_(failAt), unplug_(unplug) {}
  uint16_t VendorId() const override { return device_->VendorId(); }
  uint16_t ProductId() const override { return device_->ProductId(); }
  std::string FriendlyName() const override { return device_->ProductName(); }
  bool ControlTransfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index, std::span<uint8_t> data) override {
    ++count_;
    if (count_ == failAt_ || (unplug_ && failAt_ != 0 && count_ > failAt_)) return false;
    size_t moved = 0;
    return device_->ControlTransfer({type, request, value, index}, data, moved) == camemu::Status::Ok &&
           moved == data.size();
  }
  int Count() const { return count_; }

 private:
  std::shared_ptr<camemu::UsbBootDevice> device_;
  int failAt_;
  bool unplug_;
  int count_ = 0;
};

struct Recorder {
  std::vector<int> values;
  Progress Callback() {
    return [this](int v) { values.push_back(v); };
  }
};

class Fx3Download : public ::testing::Test {
 protected:
  Fx3Download() : file_(camemu::BuildCameraFirmwareImage({25, 1, 0, 0})) {
    EXPECT_EQ(ParseFx3BootImage(file_, image_), kSuccess);
  }
  std::shared_ptr<camemu::Fx3BootLoader> Loader() {
    return std::make_shared<camemu::Fx3BootLoader>(camemu::kFx3BootLoaderProductId,
                                                   [this](const camemu::Fx3Program& p) { started_ = p; });
  }
  // Memories without delays (no timing given): the erase is done at its first poll, so that the
  // transfers of a download are the same every time (erase polls on device time: fx3_upgrade_test).
  std::shared_ptr<camemu::Fx3FlashProgrammer> Programmer() {
    return std::make_shared<camemu::Fx3FlashProgrammer>(storage_);
  }
  Bytes Memory(camemu::Fx3Memory memory, size_t size) {
    const Bytes all = storage_->Bytes(memory);
    return Bytes(all.begin(), all.begin() + std::ptrdiff_t(size));
  }

  Bytes file_;  // 5024 bytes: one 5000-byte section at file offset 12
  Fx3BootImage image_;
  std::optional<camemu::Fx3Program> started_;
  std::shared_ptr<camemu::Fx3Storage> storage_ = std::make_shared<camemu::Fx3Storage>(camemu::Fx3Storage::Config{});
};

TEST_F(Fx3Download, ProgressOfEachTarget) {
  Recorder ram, i2c, spi;
  FaultyDevice loader(Loader());
  ASSERT_EQ(DownloadToRam(loader, file_, image_, ram.Callback()), kSuccess);
  EXPECT_EQ(ram.values, (std::vector<int>{40, 80, 98, 100}));
  FaultyDevice programmer(Programmer());
  ASSERT_EQ(DownloadToI2cEeprom(programmer, file_, image_, i2c.Callback()), kSuccess);
  EXPECT_EQ(i2c.values, (std::vector<int>{40, 80, 99, 100}));
  // Padded to 5120 bytes: one sector erased, then three pieces.
  ASSERT_EQ(DownloadToSpiFlash(programmer, file_, spi.Callback()), kSuccess);
  EXPECT_EQ(spi.values, (std::vector<int>{0, 57, 85, 99, 100}));
  EXPECT_EQ(Memory(camemu::Fx3Memory::I2cEeprom, file_.size()), file_);
  EXPECT_EQ(Memory(camemu::Fx3Memory::SpiFlash, file_.size()), file_);
  EXPECT_EQ(Memory(camemu::Fx3Memory::SpiFlash, 5121).back(), 0xFF);
  // Without a callback the download runs all the same.
  FaultyDevice again(Loader());
  EXPECT_EQ(DownloadToRam(again, file_, image_, {}), kSuccess);
}

TEST_F(Fx3Download, RamFailureAtEveryTransferNeverStartsAPartialProgram) {
  FaultyDevice counted(Loader());
  ASSERT_EQ(DownloadToRam(counted, file_, image_, {}), kSuccess);
  const int transfers = counted.Count();  // three pieces written and read back, and the jump
  ASSERT_EQ(transfers, 7);
  for (bool unplug : {false, true}) {
    for (int n = 1; n < transfers; ++n) {
      started_.reset();
      auto loader = Loader();
      FaultyDevice device(loader, n, unplug);
      EXPECT_EQ(DownloadToRam(device, file_, image_, {}), kFailed) << n;
      EXPECT_FALSE(started_) << n;
      // The same boot loader takes the whole download afterwards.
      FaultyDevice retry(loader);
      ASSERT_EQ(DownloadToRam(retry, file_, image_, {}), kSuccess) << n;
      ASSERT_TRUE(started_);
      EXPECT_EQ(started_->entry, image_.entry);
      EXPECT_EQ(started_->sections.at(0).data, Bytes(file_.begin() + 12, file_.begin() + 5012)) << n;
    }
  }
  // A device that drops off the bus as it jumps has still been given the program.
  started_.reset();
  FaultyDevice drops(Loader(), transfers, true);
  EXPECT_EQ(DownloadToRam(drops, file_, image_, {}), kSuccess);
}

TEST_F(Fx3Download, FlashFailureAtEveryTransferThenACleanDownload) {
  const struct {
    const char* name;
    camemu::Fx3Memory memory;
    int transfers;
    std::vector<int> codes;  // by failing transfer
  } cases[] = {
      {"I2C", camemu::Fx3Memory::I2cEeprom, 3, {kFailed, kFailed, kFailed}},
      {"SPI", camemu::Fx3Memory::SpiFlash, 5,
       {kSpiFlashEraseFailed, kSpiFlashEraseFailed, kFailed, kFailed, kFailed}},
  };
  for (const auto& c : cases) {
    auto run = [&](Fx3BootDevice& device) {
      return c.memory == camemu::Fx3Memory::SpiFlash ? DownloadToSpiFlash(device, file_, {})
                                                     : DownloadToI2cEeprom(device, file_, image_, {});
    };
    for (int n = 1; n <= c.transfers; ++n) {
      FaultyDevice device(Programmer(), n, true);
      EXPECT_EQ(run(device), c.codes[size_t(n - 1)]) << c.name << " " << n;
      FaultyDevice clean(Programmer());
      ASSERT_EQ(run(clean), kSuccess) << c.name << " " << n;
      EXPECT_EQ(clean.Count(), c.transfers) << c.name;
      EXPECT_EQ(Memory(c.memory, file_.size()), file_) << c.name << " " << n;
    }
  }
}

// What each target refuses of a well-formed image, before any device is involved.
TEST_F(Fx3Download, ImagesThatCannotFitTheirTarget) {
  const auto ram = [](std::vector<Fx3ImageSection> sections) {
    Fx3BootImage image;
    image.sections = std::move(sections);
    return image;
  };
  const auto eeprom = [this](uint8_t control) {
    Fx3BootImage image = image_;
    image.control = control;
    return image;
  };
  const Bytes eightEeproms(8 * 4096, 0), overEeproms(8 * 4096 + 1, 0);
  const struct {
    const char* name;
    int target;
    const Bytes& file;
    Fx3BootImage image;
    int result;
  } cases[] = {
      {"RAM: the emulator's camera firmware", OX_FX3_TARGET_RAM, file_, image_, kSuccess},
      {"RAM: all of the instruction TCM", OX_FX3_TARGET_RAM, file_, ram({{0, 0, 16 * 1024}}), kSuccess},
      {"RAM: the last word of system RAM", OX_FX3_TARGET_RAM, file_, ram({{0x4007FFFC, 0, 4}}), kSuccess},
      {"RAM: past the instruction TCM", OX_FX3_TARGET_RAM, file_, ram({{0x3FFC, 0, 8}}), kIncorrectImageLength},
      {"RAM: between the memories", OX_FX3_TARGET_RAM, file_, ram({{0x10000000, 0, 4}}), kIncorrectImageLength},
      {"RAM: past system RAM", OX_FX3_TARGET_RAM, file_, ram({{0x4007FFFC, 0, 8}}), kIncorrectImageLength},
      {"RAM: wrapping the address space", OX_FX3_TARGET_RAM, file_, ram({{0xFFFFFFFC, 0, 8}}), kIncorrectImageLength},
      {"RAM: a good section after a bad one", OX_FX3_TARGET_RAM, file_, ram({{0x40000000, 0, 4}, {0x50000000, 0, 4}}),
       kIncorrectImageLength},
      {"RAM: overlapping sections", OX_FX3_TARGET_RAM, file_, ram({{0x40000000, 0, 8}, {0x40000004, 0, 8}}),
       kInvalidFile},
      {"I2C: no EEPROM named", OX_FX3_TARGET_I2C, file_, eeprom(0x00), kI2cEepromUnknownSize},
      {"I2C: eight 4 KiB parts filled", OX_FX3_TARGET_I2C, eightEeproms, eeprom(0x04), kSuccess},
      {"I2C: a byte more than eight 4 KiB parts", OX_FX3_TARGET_I2C, overEeproms, eeprom(0x04), kIncorrectImageLength},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckImageForTarget(OX_SITE, c.target, c.file, c.image), c.result) << c.name;
  }
}

}  // namespace
}  // namespace orvix::fx3
