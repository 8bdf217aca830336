#include "firmware/ox_fx3_firmware_upgrade.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/logger.h"
#include "common/sleep.h"
#include "firmware/firmware_file.h"
#include "firmware/fx3_boot_image.h"
#include "firmware/fx3_download.h"
#include "firmware/fx3_result.h"

namespace {

using namespace std::chrono_literals;
using orvix::Sleep;
namespace fx3 = orvix::fx3;

constexpr uint16_t kCypressVendorId = 0x04B4;
constexpr uint16_t kBootLoaderProductId = 0x00F3;
constexpr uint16_t kBootLoaderAltProductId = 0x0053;
constexpr uint16_t kFlashProgrammerProductId = 0x4720;
constexpr int kSearchAttempts = 10;
constexpr auto kSearchInterval = 1000ms;
// A device that re-enumerates takes about 100 ms: the bus is looked at several times meanwhile.
constexpr auto kBusPollInterval = 20ms;
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kRequestBootLoader = 0xA0;
constexpr uint8_t kRequestDone = 0xB1;

bool NeedsFlashProgrammer(OX_FX3_FW_TARGET target) {
  return target == OX_FX3_TARGET_I2C || target == OX_FX3_TARGET_SPI;
}

// The boot loader answers its RAM request only while it runs.
bool BootLoaderRunning(Fx3BootDevice& device) {
  uint8_t byte = 0;
  return device.ControlTransfer(kVendorIn, kRequestBootLoader, 0, 0, {&byte, 1});
}

// "Error: ... with error code: NAME", as every failed download reports it.
void LogFailure(const CallSite& site, int code) {
  LogAt(spdlog::level::err, site, "[{}][{}] {}",
        fmt::format("\nError: Firmware download failed unexpectedly with error code: {}", fx3::ResultName(code)));
}

// One download at a time in the process: two would find and drive the same boot device. Never
// destroyed, as a download on a detached thread may still hold it when the process ends.
std::mutex& DownloadMutex() {
  static std::mutex& mutex = *new std::mutex;
  return mutex;
}

}  // namespace

std::unique_ptr<Fx3BootDevice> OxFX3FirmwareUpgrade::FindDevice(OX_FX3_FW_TARGET target, int& result) {
  for (int attempt = 0; attempt < kSearchAttempts; ++attempt) {
    auto bus = CreateBootBus();
    if (!bus) {
      OX_ERROR("Failed to create USB Device");
      result = -1;
      return nullptr;
    }
    const int count = bus->DeviceCount();
    OX_INFO("usbDevice->DeviceCount(): {}", count);
    for (int i = 0; i < count; ++i) {
      auto device = bus->Open(i);
      if (!device) {
        OX_INFO("usbDevice->Open({}): ", i);
        continue;
      }
      if (device->VendorId() != kCypressVendorId) {
        OX_DEBUG("VendorID mismatch: {} != {}", device->VendorId(), kCypressVendorId);
        continue;
      }
      const uint16_t product = device->ProductId();
      const bool bootLoader = product == kBootLoaderProductId || product == kBootLoaderAltProductId;
      const bool running = bootLoader && BootLoaderRunning(*device);
      // A boot loader that does not answer is asked again at the next attempt, but not silently.
      if (bootLoader && !running) OX_WARN("FX3 USB BootLoader does not answer");
      if (running) {
        if (NeedsFlashProgrammer(target)) {
          OX_INFO("Found FX3 USB BootLoader instead of Flash Programmer");
          return nullptr;
        }
        OX_INFO("Found FX3 USB BootLoader");
        return device;
      }
      if (product == kFlashProgrammerProductId && NeedsFlashProgrammer(target)) {
        OX_INFO("Found {}", device->FriendlyName());
        return device;
      }
    }
    WaitForBusChange(count);
  }
  return nullptr;
}

void OxFX3FirmwareUpgrade::WaitForBusChange(int count) {
  for (auto waited = 0ms; waited < kSearchInterval; waited += kBusPollInterval) {
    Sleep(kBusPollInterval);
    const auto bus = CreateBootBus();
    if (!bus || bus->DeviceCount() != count) return;  // the next search says what came
  }
}

int OxFX3FirmwareUpgrade::StartFX3FWUpgrade(OX_FX3_FW_TARGET target, const std::string& path,
                                            const std::function<void(int)>& progress) {
  if (path.empty()) {
    OX_ERROR("Firmware binary or target not specified");
    return -1;
  }
  const std::unique_lock download(DownloadMutex(), std::try_to_lock);
  if (!download.owns_lock()) {
    OX_ERROR("Another FX3 firmware download is running: one device is upgraded at a time");
    return -1;
  }
  std::vector<uint8_t> file;
  uintmax_t size = 0;
  switch (orvix::ReadFirmwareFile(path, fx3::kMaxImageFile, file, size)) {
    case orvix::FirmwareFileRead::kRead:
      break;
    case orvix::FirmwareFileRead::kCannotOpen:
      OX_ERROR("Cannot open firmware file: {}", path);
      return -1;
    case orvix::FirmwareFileRead::kTooLarge:
      OX_ERROR("Firmware file of {} bytes is larger than any FX3 target takes ({} bytes)", size, fx3::kMaxImageFile);
      LogFailure(OX_SITE, fx3::kIncorrectImageLength);
      return fx3::kIncorrectImageLength;
  }
  // The whole image is checked, against its target too, before the search: a bad file never
  // reaches a device.
  fx3::Fx3BootImage image;
  int code = fx3::ParseFx3BootImage(file, image);
  if (code == fx3::kSuccess) code = fx3::CheckImageForTarget(OX_SITE, target, file, image);
  if (code != fx3::kSuccess) {
    LogFailure(OX_SITE, code);
    return code;
  }

  int result = 0;
  auto device = FindDevice(target, result);
  const std::string_view targetName = fx3::TargetName(target);
  if (!device) {
    if (result != 0) return result;
    if (target == OX_FX3_TARGET_RAM) {
      OX_ERROR("FX3 USB BootLoader Device not found");
    } else {
      OX_ERROR("For downloading firmware image to {}, first download Flash Programmer image into RAM", targetName);
      OX_ERROR("Flash Programmer device is required for downloading image to {}", targetName);
      OX_ERROR("Flash Programmer image is available in <SuiteUSB Install Path>\\bin directory");
    }
    return -1;
  }

  switch (target) {
    case OX_FX3_TARGET_RAM:
      OX_INFO("Downloading firmware image into internal RAM");
      code = fx3::DownloadToRam(*device, file, image, progress);
      break;
    case OX_FX3_TARGET_I2C:
      OX_INFO("FX3 firmware programming to {} started. Please wait...", targetName);
      code = fx3::DownloadToI2cEeprom(*device, file, image, progress);
      break;
    case OX_FX3_TARGET_SPI:
      OX_INFO("FX3 firmware programming to {} started. Please wait...", targetName);
      code = fx3::DownloadToSpiFlash(*device, file, progress);
      break;
    default:
      OX_ERROR("Invalid Media type");
      return fx3::kFailed;
  }
  if (code != fx3::kSuccess) {
    LogFailure(OX_SITE, code);
    if (target == OX_FX3_TARGET_SPI) {
      OX_ERROR("Please verify the connection to external SPI device");
      OX_ERROR("CYUSB3KIT-003 EZ-USB FX3 SuperSpeed Explorer Kit does not have onboard SPI FLASH");
    }
    return code;
  }

  OX_INFO("Downloaded");
  Sleep(100ms);
  // One control transfer carries the request code, the value and the index together: there is
  // no field-by-field setup of the endpoint to pause after. The one-byte answer is not used.
  uint8_t answer = 0;
  device->ControlTransfer(kVendorIn, kRequestDone, 0, 0, {&answer, 1});
  OX_INFO("Programming to {} completed", targetName);
  Sleep(10ms);
  return 0;
}
