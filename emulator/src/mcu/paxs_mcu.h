// The PAXS camera's micro-controller at I2C address 0x48: its application (information
// registers, image feature registers, bootdata header and profile windows onto its flash, relayed
// AP1302 register window) and its boot-strap loader (packets, CRC-32, flash programming).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "i2c/i2c_device.h"
#include "mcu/paxs_bsl.h"

namespace camemu {

struct PaxsMcuConfig {
  uint16_t chipId = 0x2557;      // sensor chip ID the SID check reports
  uint16_t customerId = 0x0093;  // sensor customer ID the SID check reports
  uint8_t mcuType = 1;           // second byte of register 0x300C
  // The loader accepts only this unlock password; erased-flash default of the part.
  std::array<uint8_t, 32> bslPassword = [] {
    std::array<uint8_t, 32> password;
    password.fill(0xFF);
    return password;
  }();
  // Initial flash content from address 0 (PaxsFlashLayout); shorter images are padded with
  // erased bytes. Empty: BuildPaxsFlashImage of a default PAXS-AR0821 build, version 24.7.1.1.
  std::vector<uint8_t> flash;
};

class PaxsMcu : public I2cDevice {
 public:
  static constexpr uint8_t kI2cAddress = 0x48;
  static constexpr int kForever = -1;

  explicit PaxsMcu(PaxsMcuConfig config);  // throws std::invalid_argument for oversized flash

  bool Write(uint32_t reg, int regWidth, std::span<const uint8_t> data) override;
  bool Read(uint32_t reg, int regWidth, std::span<uint8_t> out) override;

  // Extension-unit selector 12: 1 enters the boot-strap loader, 0 restarts the application.
  // Returns false for any other mode (the bridge stalls the request).
  bool SetBootMode(uint8_t mode);
  // Output the camera streams, reported at 0x3100/0x3102/0x3104; the format code is 0x50 for
  // YUV 4:2:2 and 0x01 for MJPG. Streaming also takes the camera out of standby (0x3176).
  void SetOutputFormat(uint16_t width, uint16_t height, uint8_t formatCode);
  void SetStandby(bool standby);
  // One frame went out at `timestampUs`: counted at 0x318E, stamped at 0x3186.
  void CountFrame(uint64_t timestampUs);
  // Extension-unit selector 7: the profile flag, first byte of the record at 0x4100.
  // Rewrites the record checksum with it, as the firmware does. False while the loader runs.
  bool SetOspFlag(uint8_t flag);

  // Inspection for tests.
  bool InBootLoader() const;
  bool BootLoaderUnlocked() const;
  std::vector<uint8_t> ReadFlash(uint32_t address, size_t size) const;  // clipped to the flash
  void WriteFlash(uint32_t address, std::span<const uint8_t> bytes);    // clipped to the flash
  uint16_t Register(uint16_t reg) const;           // application register as a big-endian word
  // Information and feature registers, read-only ones included; other addresses are ignored.
  void SetRegister(uint16_t reg, uint16_t value);
  uint16_t Ap1302Register(uint16_t address) const;
  // Fault: the SID check reports busy for this many status reads (kForever: never finishes).
  void SetSidCheckBusyReads(int reads);

 private:
  bool AppWrite(uint32_t reg, int regWidth, std::span<const uint8_t> data);
  bool AppRead(uint32_t reg, int regWidth, std::span<uint8_t> out);
  std::span<uint8_t> Ap1302Range(uint32_t reg, int regWidth, size_t size);
  uint8_t* RamByte(uint32_t address);
  std::optional<uint8_t> ByteAt(uint32_t address) const;
  void AfterRegisterWrite(uint32_t first, uint32_t last);
  void ApplyExposure();
  void StartSidCheck();
  void AfterSidStatusRead();
  void FinishSidCheck();
  void StoreWord(uint16_t reg, uint16_t value);
  uint16_t Word(uint16_t reg) const;
  void StampFrame();
  void EnterBootLoader();
  void StartApplication();

  mutable std::mutex mutex_;
  PaxsMcuConfig config_;
  std::vector<uint8_t> flash_;
  PaxsBsl bsl_;
  bool inBsl_ = false;
  // Application RAM, rebuilt on every start.
  std::array<uint8_t, 0x0E> info_{};     // 0x3000..0x300D
  std::array<uint8_t, 0x90> features_{};  // 0x3100..0x318F
  bool sidChecked_ = false;
  int sidBusyReads_ = 0;
  int sidBusyLeft_ = 0;
  uint8_t frameCount_ = 0;
  uint64_t lastFrameUs_ = 0;
  uint64_t timestampBaseUs_ = 0;
  // The AP1302 behind the micro-controller keeps its registers across restarts of the latter.
  std::vector<uint8_t> ap1302_;
};

}  // namespace camemu
