#include "mcu/paxs_mcu.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "bootdata/bootdata_image.h"

namespace camemu {
namespace {

using Layout = PaxsFlashLayout;

// Application register space (2-byte register addresses).
constexpr uint32_t kInfoBase = 0x3000;
constexpr uint32_t kFeatureBase = 0x3100;
constexpr uint32_t kHeaderBase = 0x4000;
constexpr uint32_t kHeaderWindow = 0x200;  // header at 0x4000, profile record at 0x4100
constexpr uint32_t kImuBases[] = {0x5000, 0x5100};
constexpr uint32_t kImuBlockSize = 0x40;   // no IMU fitted: the blocks read as zeros

constexpr uint16_t kRegBootState = 0x3004;
constexpr uint16_t kRegSidCheck = 0x3006;
constexpr uint16_t kRegChipId = 0x3008;
constexpr uint16_t kRegCustomerId = 0x300A;
constexpr uint16_t kRegMcuType = 0x300C;
constexpr uint16_t kRegWidth = 0x3100;
constexpr uint16_t kRegHeight = 0x3102;
constexpr uint16_t kRegFormat = 0x3104;
constexpr uint16_t kRegExposure = 0x3118;         // 32 bits
constexpr uint16_t kRegGain = 0x3124;
constexpr uint16_t kRegCurrentExposure = 0x312A;  // 32 bits
constexpr uint16_t kRegCurrentGain = 0x312E;
constexpr uint16_t kRegStandby = 0x3176;
constexpr uint16_t kRegControl = 0x3184;
constexpr uint16_t kRegTimestamp = 0x3186;  // 64 bits: seconds, then fraction of 2^32
constexpr uint16_t kRegFrameCount = 0x318E;

constexpr uint16_t kSidBusy = 0x0001;
constexpr uint16_t kBootStateApplication = 0x0001;
constexpr uint16_t kControlResetTimestamp = 0x0100;
constexpr uint16_t kControlResetFrameCount = 0x0200;

// Words the host may not write: outputs of the image pipeline and the frame clock.
constexpr uint16_t kReadOnlyFeatures[] = {
    kRegWidth, kRegHeight, kRegFormat, kRegCurrentExposure, kRegCurrentExposure + 2,
    kRegCurrentGain, kRegStandby, kRegTimestamp, kRegTimestamp + 2, kRegTimestamp + 4,
    kRegTimestamp + 6, kRegFrameCount,
};

struct WordValue {
  uint16_t reg;
  uint16_t value;
};

// Power-up values of the feature block; fixed-point features hold their stored (offset) form.
constexpr WordValue kFeatureDefaults[] = {
    {kRegWidth, 1920}, {kRegHeight, 1080}, {kRegFormat, 0x0050},
    {0x310A, 30},                      // maximum frame rate
    {0x310C, 0}, {0x310E, 16666},      // exposure minimum, microseconds
    {0x3110, 1}, {0x3112, 1130},       // exposure maximum 66666 us
    {0x3116, 0x000C},                  // exposure mode: auto
    {kRegExposure, 0}, {kRegExposure + 2, 10000},
    {kRegGain, 1},
    {0x3130, 0x0F00},                  // backlight compensation 0 (offset 15, u8.8)
    {0x3136, 0x000F},                  // white balance: auto
    {0x3138, 5000},                    // white balance temperature
    {0x313E, 0x1000},                  // brightness 0 (offset 1)
    {0x3144, 0x5000},                  // contrast 0 (offset 5)
    {0x314A, 0x1000},                  // saturation 1.0
    {0x3150, 0x2333},                  // gamma 2.2
    {0x3156, 0x2000},                  // denoise 0 (offset 2)
    {0x315C, 0x2000},                  // sharpness 0 (offset 2)
    {0x3168, 0x0100},                  // zoom 1.0
    {0x316E, 0x0080}, {0x3170, 0x0080},  // pan, tilt 0.5
    {0x3180, 90},                      // JPEG quality
};

constexpr WordValue kAp1302Defaults[] = {
    {0x0000, 0x0265},  // chip version
    {0x52DE, 0x0001},  // eHDR off
    {0x71EA, 0x0011},  // eHDR exposures: minimum 1, maximum 2
};

constexpr uint32_t kAp1302WindowBase = 0xF0000000;
constexpr size_t kAp1302WindowSize = 0x10000;

bool Overlaps(uint32_t first, uint32_t last, uint32_t reg, uint32_t size) {
  return first < reg + size && reg <= last;
}

bool IsReadOnlyFeature(uint32_t address) {
  const uint32_t word = address & ~1u;
  return std::find(std::begin(kReadOnlyFeatures), std::end(kReadOnlyFeatures), word) !=
         std::end(kReadOnlyFeatures);
}

bool HostWritable(uint32_t address) {
  if (address == kRegSidCheck || address == kRegSidCheck + 1u) return true;
  return address >= kFeatureBase && address < kFeatureBase + 0x90 && !IsReadOnlyFeature(address);
}

std::vector<uint8_t> DefaultFlash() {
  BootdataParams params;
  params.productName = "PAXS-AR0821";
  params.sensorType = 0x2557;
  return BuildPaxsFlashImage(BuildPaxsSections(params, {24, 7, 1, 1}));
}

}  // namespace

PaxsMcu::PaxsMcu(PaxsMcuConfig config)
    : config_(std::move(config)), bsl_(config_.bslPassword), ap1302_(kAp1302WindowSize, 0) {
  if (config_.flash.size() > Layout::kFlashSize) {
    throw std::invalid_argument("PAXS flash image larger than the micro-controller's flash");
  }
  flash_ = config_.flash.empty() ? DefaultFlash() : std::move(config_.flash);
  flash_.resize(Layout::kFlashSize, 0xFF);
  config_.flash = {};
  for (const WordValue& d : kAp1302Defaults) {
    ap1302_[d.reg] = uint8_t(d.value >> 8);
    ap1302_[d.reg + 1u] = uint8_t(d.value);
  }
  StartApplication();
}

bool PaxsMcu::Write(uint32_t reg, int regWidth, std::span<const uint8_t> data) {
  if (regWidth != 1 && regWidth != 2 && regWidth != 4) return false;
  std::lock_guard lock(mutex_);
  if (!inBsl_) return AppWrite(reg, regWidth, data);
  // The loader sees the raw byte stream: the address phase is the packet's start.
  std::vector<uint8_t> packet;
  for (int i = regWidth - 1; i >= 0; --i) packet.push_back(uint8_t(reg >> (8 * i)));
  packet.insert(packet.end(), data.begin(), data.end());
  if (bsl_.HandleTransaction(packet, flash_)) StartApplication();
  return true;
}

bool PaxsMcu::Read(uint32_t reg, int regWidth, std::span<uint8_t> out) {
  if (regWidth != 1 && regWidth != 2 && regWidth != 4) return false;
  std::lock_guard lock(mutex_);
  if (inBsl_) return bsl_.Fetch(uint8_t(reg >> (8 * (regWidth - 1))), out);
  return AppRead(reg, regWidth, out);
}

std::span<uint8_t> PaxsMcu::Ap1302Range(uint32_t reg, int regWidth, size_t size) {
  if (regWidth != 4 || reg < kAp1302WindowBase) return {};
  const size_t offset = reg - kAp1302WindowBase;
  if (offset >= kAp1302WindowSize || size > kAp1302WindowSize - offset) return {};
  return std::span(ap1302_).subspan(offset, size);
}

bool PaxsMcu::AppWrite(uint32_t reg, int regWidth, std::span<const uint8_t> data) {
  if (regWidth == 4) {
    const auto window = Ap1302Range(reg, regWidth, data.size());
    if (window.size() != data.size() || data.empty()) return false;
    std::copy(data.begin(), data.end(), window.begin());
    return true;
  }
  if (regWidth != 2 || data.empty() || reg + data.size() > 0x10000) return false;
  for (size_t i = 0; i < data.size(); ++i) {
    if (!HostWritable(reg + uint32_t(i))) return false;
  }
  for (size_t i = 0; i < data.size(); ++i) *RamByte(reg + uint32_t(i)) = data[i];
  AfterRegisterWrite(reg, reg + uint32_t(data.size()) - 1);
  return true;
}

bool PaxsMcu::AppRead(uint32_t reg, int regWidth, std::span<uint8_t> out) {
  if (regWidth == 4) {
    const auto window = Ap1302Range(reg, regWidth, out.size());
    if (window.size() != out.size() || out.empty()) return false;
    std::copy(window.begin(), window.end(), out.begin());
    return true;
  }
  if (regWidth != 2 || out.empty() || reg + out.size() > 0x10000) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = ByteAt(reg + uint32_t(i));
    if (!byte) return false;
    out[i] = *byte;
  }
  if (Overlaps(reg, reg + uint32_t(out.size()) - 1, kRegSidCheck, 2)) AfterSidStatusRead();
  return true;
}

uint8_t* PaxsMcu::RamByte(uint32_t address) {
  if (address >= kInfoBase && address < kInfoBase + info_.size()) {
    return &info_[address - kInfoBase];
  }
  if (address >= kFeatureBase && address < kFeatureBase + features_.size()) {
    return &features_[address - kFeatureBase];
  }
  return nullptr;
}

std::optional<uint8_t> PaxsMcu::ByteAt(uint32_t address) const {
  if (address >= kInfoBase && address < kInfoBase + info_.size()) {
    return info_[address - kInfoBase];
  }
  if (address >= kFeatureBase && address < kFeatureBase + features_.size()) {
    return features_[address - kFeatureBase];
  }
  if (address >= kHeaderBase && address < kHeaderBase + kHeaderWindow) {
    return flash_[Layout::kBootdataAddr + address - kHeaderBase];
  }
  for (uint32_t base : kImuBases) {
    if (address >= base && address < base + kImuBlockSize) return uint8_t{0};
  }
  return std::nullopt;
}

void PaxsMcu::StoreWord(uint16_t reg, uint16_t value) {
  *RamByte(reg) = uint8_t(value >> 8);
  *RamByte(reg + 1u) = uint8_t(value);
}

uint16_t PaxsMcu::Word(uint16_t reg) const {
  return uint16_t(ByteAt(reg).value_or(0) << 8 | ByteAt(reg + 1u).value_or(0));
}

void PaxsMcu::AfterRegisterWrite(uint32_t first, uint32_t last) {
  if (Overlaps(first, last, kRegSidCheck, 2)) {
    if (Word(kRegSidCheck) & kSidBusy) StartSidCheck();
  }
  if (Overlaps(first, last, kRegControl, 2)) {
    const uint16_t control = Word(kRegControl);
    if (control & kControlResetTimestamp) timestampBaseUs_ = lastFrameUs_;
    if (control & kControlResetFrameCount) frameCount_ = 0;
    StoreWord(kRegControl, control & ~(kControlResetTimestamp | kControlResetFrameCount));
    StampFrame();
  }
  ApplyExposure();
}

void PaxsMcu::ApplyExposure() {
  // Without the sensor's feedback the applied values are the requested ones.
  StoreWord(kRegCurrentExposure, Word(kRegExposure));
  StoreWord(kRegCurrentExposure + 2, Word(kRegExposure + 2));
  StoreWord(kRegCurrentGain, Word(kRegGain));
}

void PaxsMcu::StartSidCheck() {
  sidChecked_ = false;
  StoreWord(kRegChipId, 0);
  StoreWord(kRegCustomerId, 0);
  StoreWord(kRegSidCheck, kSidBusy);
  sidBusyLeft_ = sidBusyReads_;
  if (sidBusyLeft_ == 0) FinishSidCheck();
}

void PaxsMcu::AfterSidStatusRead() {
  if (sidChecked_ || Word(kRegSidCheck) != kSidBusy || sidBusyLeft_ == kForever) return;
  if (sidBusyLeft_ > 0) --sidBusyLeft_;
  if (sidBusyLeft_ == 0) FinishSidCheck();
}

void PaxsMcu::FinishSidCheck() {
  sidChecked_ = true;
  StoreWord(kRegSidCheck, 0);
  StoreWord(kRegChipId, config_.chipId);
  StoreWord(kRegCustomerId, config_.customerId);
}

void PaxsMcu::StampFrame() {
  const uint64_t us = lastFrameUs_ > timestampBaseUs_ ? lastFrameUs_ - timestampBaseUs_ : 0;
  const uint32_t seconds = uint32_t(us / 1000000);
  const uint32_t fraction = uint32_t(((us % 1000000) << 32) / 1000000);
  StoreWord(kRegTimestamp, uint16_t(seconds >> 16));
  StoreWord(kRegTimestamp + 2, uint16_t(seconds));
  StoreWord(kRegTimestamp + 4, uint16_t(fraction >> 16));
  StoreWord(kRegTimestamp + 6, uint16_t(fraction));
  StoreWord(kRegFrameCount, uint16_t(frameCount_ << 8));
}

void PaxsMcu::EnterBootLoader() {
  inBsl_ = true;
  bsl_.Reset();
}

void PaxsMcu::StartApplication() {
  const auto reset =
      std::span(flash_).subspan(Layout::kControlAddr + Layout::kResetVectorOffset, 4);
  if (std::all_of(reset.begin(), reset.end(), [](uint8_t b) { return b == 0xFF; })) {
    // No application in flash: the part boots into its loader.
    EnterBootLoader();
    return;
  }
  inBsl_ = false;
  info_.fill(0);
  std::copy_n(flash_.begin() + Layout::kControlAddr + Layout::kVersionOffset, 4, info_.begin());
  StoreWord(kRegBootState, kBootStateApplication);
  StoreWord(kRegMcuType, config_.mcuType);
  sidChecked_ = false;
  features_.fill(0);
  for (const WordValue& d : kFeatureDefaults) StoreWord(d.reg, d.value);
  frameCount_ = 0;
  timestampBaseUs_ = lastFrameUs_;
  StampFrame();
  ApplyExposure();
}

bool PaxsMcu::SetBootMode(uint8_t mode) {
  std::lock_guard lock(mutex_);
  if (mode == 1) {
    EnterBootLoader();
  } else if (mode == 0) {
    StartApplication();
  } else {
    return false;
  }
  return true;
}

void PaxsMcu::SetOutputFormat(uint16_t width, uint16_t height, uint8_t formatCode) {
  std::lock_guard lock(mutex_);
  StoreWord(kRegWidth, width);
  StoreWord(kRegHeight, height);
  StoreWord(kRegFormat, formatCode);
  StoreWord(kRegStandby, 0x0100);
}

void PaxsMcu::SetStandby(bool standby) {
  std::lock_guard lock(mutex_);
  StoreWord(kRegStandby, standby ? 0x0000 : 0x0100);
}

void PaxsMcu::CountFrame(uint64_t timestampUs) {
  std::lock_guard lock(mutex_);
  ++frameCount_;
  lastFrameUs_ = timestampUs;
  StampFrame();
}

bool PaxsMcu::SetOspFlag(uint8_t flag) {
  std::lock_guard lock(mutex_);
  if (inBsl_) return false;
  const auto record = std::span(flash_).subspan(Layout::kBootdataAddr + Layout::kOspOffset,
                                                kOspRecordSize);
  record[0] = flag;
  const uint16_t checksum = OspRecordChecksum(record);
  record[78] = uint8_t(checksum);
  record[79] = uint8_t(checksum >> 8);
  return true;
}

bool PaxsMcu::InBootLoader() const {
  std::lock_guard lock(mutex_);
  return inBsl_;
}

bool PaxsMcu::BootLoaderUnlocked() const {
  std::lock_guard lock(mutex_);
  return inBsl_ && bsl_.Unlocked();
}

std::vector<uint8_t> PaxsMcu::ReadFlash(uint32_t address, size_t size) const {
  std::lock_guard lock(mutex_);
  if (address >= flash_.size()) return {};
  const size_t n = std::min(size, flash_.size() - address);
  return {flash_.begin() + address, flash_.begin() + address + n};
}

void PaxsMcu::WriteFlash(uint32_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (address >= flash_.size()) return;
  const size_t n = std::min(bytes.size(), flash_.size() - address);
  std::copy_n(bytes.begin(), n, flash_.begin() + address);
}

uint16_t PaxsMcu::Register(uint16_t reg) const {
  std::lock_guard lock(mutex_);
  return Word(reg);
}

void PaxsMcu::SetRegister(uint16_t reg, uint16_t value) {
  std::lock_guard lock(mutex_);
  if (RamByte(reg) && RamByte(reg + 1u)) StoreWord(reg, value);
}

uint16_t PaxsMcu::Ap1302Register(uint16_t address) const {
  std::lock_guard lock(mutex_);
  return uint16_t(ap1302_[address] << 8 | ap1302_[(address + 1u) % kAp1302WindowSize]);
}

void PaxsMcu::SetSidCheckBusyReads(int reads) {
  std::lock_guard lock(mutex_);
  sidBusyReads_ = reads < 0 ? kForever : reads;
}

}  // namespace camemu
