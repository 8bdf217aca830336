// The FX3 firmware download through the kernel inside the kernel test's virtual machine: the
// emulated PAXI camera restarted into its boot loader (04B4:00F3), Cypress's flash programmer
// downloaded to its RAM through libusb (usbfs, vhci_hcd, camemu-usbip), the flash programmer on
// the bus as 04B4:4720, a camera firmware written to the SPI flash, a power cycle, and the
// camera back with the new firmware's version.
//
//   kernel_fx3 CONTROL_FIFO FLASH_PROGRAMMER_IMAGE
//
// Without the flash programmer image the flash steps are skipped (SKIP line) and the camera
// firmware runs from RAM instead, which still takes the RAM download through libusb.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/fx3_firmware.h"
#include "check_report.h"
#include "orvixsdk/orvixsdk.h"

namespace {

using namespace std::chrono_literals;
using Camera = std::shared_ptr<OxCamera>;

constexpr int kPaxiUsbipIndex = 0;  // its place in camemu-usbip's list
const std::string kPaxiName = "PAXI AR0822 Camera-A1B2C";

std::string Failed(const char* call, int result) {
  return result == 0 ? "" : std::string(call) + " returned " + std::to_string(result);
}

std::string ReadLine(const std::filesystem::path& path) {
  std::string line;
  std::ifstream(path) >> line;
  return line;
}

// Whether the kernel has a USB device vid:pid (lower-case hex) enumerated.
bool UsbDevicePresent(const std::string& vid, const std::string& pid) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", error)) {
    if (ReadLine(entry.path() / "idVendor") == vid && ReadLine(entry.path() / "idProduct") == pid) {
      return true;
    }
  }
  return false;
}

// Waits up to `timeout` for the device to be `present` (or gone); empty when it is.
std::string AwaitUsbDevice(const std::string& vid, const std::string& pid, bool present,
                           std::chrono::seconds timeout) {
  timeout = kernel_test::Scaled(timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (UsbDevicePresent(vid, pid) != present) {
    if (std::chrono::steady_clock::now() > deadline) {
      return vid + ":" + pid + (present ? " did not appear" : " is still there") + " after " +
             std::to_string(timeout.count()) + " s";
    }
    std::this_thread::sleep_for(100ms);
  }
  return "";
}

// The PAXI camera as discovery lists it, waiting up to `timeout` for it; null when absent.
Camera FindPaxi(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + kernel_test::Scaled(timeout);
  for (;;) {
    std::vector<std::string> names;
    OxDiscoverCameraDevices(names);
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == kPaxiName) return OxInitialCameraDevice(static_cast<int>(i));
    }
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    std::this_thread::sleep_for(200ms);
  }
}

std::string VersionText(const std::array<uint8_t, 4>& v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d.%02d", v[0], v[1], v[2], v[3]);
  return text;
}

// A download with its progress values: they rise to 100 and end there.
std::string Download(OX_FX3_FW_TARGET target, const std::string& path) {
  std::vector<int> progress;
  const int result = OxUpgradeFX3FW(target, path, [&progress](int p) { progress.push_back(p); });
  if (result != 0) return Failed("OxUpgradeFX3FW", result);
  if (progress.empty() || progress.back() != 100) return "progress does not end at 100";
  for (size_t i = 1; i < progress.size(); ++i) {
    if (progress[i] < progress[i - 1]) return "progress falls back to " + std::to_string(progress[i]);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kernel_fx3 CONTROL_FIFO FLASH_PROGRAMMER_IMAGE\n");
    return 2;
  }
  const std::string control = argv[1];
  const std::string flashProgrammer = argv[2];
  kernel_test::CheckReport report;

  Camera camera = FindPaxi(5s);
  report("fx3: PAXI camera before program mode", camera ? "" : "not discovered");
  if (!camera) return report.ExitCode();
  int r = OxOpen(camera);
  if (r == 0) r = OxGotoFX3ProgramMode(camera);
  report("fx3: program mode over the extension unit", Failed("OxOpen/OxGotoFX3ProgramMode", r));
  OxClose(camera);
  camera.reset();
  report("fx3: the boot loader enumerates as 04b4:00f3", AwaitUsbDevice("04b4", "00f3", true, 10s));
  report("fx3: the camera left the bus", FindPaxi(0s) ? "still discovered" : "");

  // The version the new firmware reports: the preset's with the last part one higher.
  std::array<uint8_t, 4> version = camemu::PresetConfig("paxi").firmware;
  ++version[3];
  const std::string image = std::filesystem::temp_directory_path() / "camera-firmware.img";
  const std::vector<uint8_t> bytes = camemu::BuildCameraFirmwareImage(version);
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  // A flash download finds the boot loader, not the flash programmer, at the first look.
  const auto start = std::chrono::steady_clock::now();
  const int refused = OxUpgradeFX3FW(OX_FX3_TARGET_SPI, image, {});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report("fx3: SPI download refused while only the boot loader is there",
         refused != -1 ? "result " + std::to_string(refused)
                       : seconds > 3 * kernel_test::TimeScale() ? "took " + std::to_string(seconds) + " s" : "");

  if (std::filesystem::is_regular_file(flashProgrammer)) {
    report("fx3: flash programmer downloaded to RAM through libusb", Download(OX_FX3_TARGET_RAM, flashProgrammer));
    report("fx3: the flash programmer enumerates as 04b4:4720", AwaitUsbDevice("04b4", "4720", true, 10s));
    report("fx3: the boot loader left the bus", AwaitUsbDevice("04b4", "00f3", false, 5s));
    report("fx3: camera firmware " + VersionText(version) + " written to the SPI flash",
           Download(OX_FX3_TARGET_SPI, image));
    std::ofstream(control) << "power-cycle " << kPaxiUsbipIndex << std::endl;
    report("fx3: the flash programmer left the bus after the power cycle", AwaitUsbDevice("04b4", "4720", false, 10s));
  } else {
    std::printf("SKIP fx3: flash programmer and SPI flash steps: %s is absent\n", flashProgrammer.c_str());
    report("fx3: camera firmware " + VersionText(version) + " run from RAM", Download(OX_FX3_TARGET_RAM, image));
  }

  camera = FindPaxi(15s);
  report("fx3: the PAXI camera is back", camera ? "" : "not discovered in time");
  if (!camera) return report.ExitCode();
  std::string reported;
  r = OxOpen(camera);
  if (r == 0) r = OxGetUSBFirmwareVersion(camera, reported);
  report("fx3: the camera runs the new firmware", r ? Failed("OxOpen/OxGetUSBFirmwareVersion", r)
                                                    : reported == VersionText(version)
                                                        ? ""
                                                        : "version " + reported + ", want " + VersionText(version));
  OxClose(camera);
  return report.ExitCode();
}
