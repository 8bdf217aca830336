#include <algorithm>
#include <utility>

#include "fx3boot/fx3_boot_devices.h"

namespace camemu {
namespace {

constexpr uint8_t kRequestRam = 0xA0;

// The FX3's instruction TCM and system RAM.
constexpr uint32_t kItcmBase = 0x00000000;
constexpr size_t kItcmSize = 16 * 1024;
constexpr uint32_t kSysMemBase = 0x40000000;
constexpr size_t kSysMemSize = 512 * 1024;
// The boot ROM itself, readable through the same request; its version word sits at 0x20.
constexpr uint32_t kBootRomBase = 0xFFFF0000;
constexpr size_t kBootRomSize = 32 * 1024;
constexpr size_t kBootRomVersionOffset = 0x20;
constexpr uint32_t kBootRomVersion = 0x00000001;

}  // namespace

Fx3BootLoader::Fx3BootLoader(uint16_t productId, JumpHandler onJump)
    : productId_(productId), onJump_(std::move(onJump)) {
  ram_.push_back({kItcmBase, std::vector<uint8_t>(kItcmSize, 0)});
  ram_.push_back({kSysMemBase, std::vector<uint8_t>(kSysMemSize, 0)});
  rom_.assign(kBootRomSize, 0);
  for (size_t i = 0; i < 4; ++i) {
    rom_[kBootRomVersionOffset + i] = static_cast<uint8_t>(kBootRomVersion >> (8 * i));
  }
}

std::span<const uint8_t> Fx3BootLoader::MapRom(uint32_t address, size_t size) const {
  if (address < kBootRomBase) return {};
  const size_t offset = address - kBootRomBase;
  if (offset >= rom_.size() || size > rom_.size() - offset) return {};
  return std::span(rom_).subspan(offset, size);
}

bool Fx3BootLoader::Present() const {
  std::lock_guard lock(mutex_);
  return present_;
}

void Fx3BootLoader::Reset() {
  std::lock_guard lock(mutex_);
  present_ = true;
  for (RamRegion& region : ram_) std::fill(region.bytes.begin(), region.bytes.end(), 0);
  written_.clear();
}

void Fx3BootLoader::PowerOff() {
  std::lock_guard lock(mutex_);
  present_ = false;
}

std::span<const uint8_t> Fx3BootLoader::Map(uint32_t address, size_t size) const {
  for (const RamRegion& region : ram_) {
    if (address < region.base) continue;
    const size_t offset = address - region.base;
    if (offset < region.bytes.size() && size <= region.bytes.size() - offset) {
      return std::span(region.bytes).subspan(offset, size);
    }
  }
  return {};
}

std::span<uint8_t> Fx3BootLoader::Map(uint32_t address, size_t size) {
  const auto bytes = std::as_const(*this).Map(address, size);
  return {const_cast<uint8_t*>(bytes.data()), bytes.size()};
}

std::vector<uint8_t> Fx3BootLoader::ReadRam(uint32_t address, size_t size) const {
  std::lock_guard lock(mutex_);
  const auto bytes = Map(address, size);
  if (bytes.size() != size) return {};
  return {bytes.begin(), bytes.end()};
}

void Fx3BootLoader::AddWritten(uint32_t address, size_t size) {
  // Mapped ranges never wrap: RAM ends well below 4 GiB.
  uint32_t begin = address;
  uint32_t end = address + uint32_t(size);
  std::vector<std::pair<uint32_t, uint32_t>> merged;
  for (const auto& range : written_) {
    if (range.second < begin || range.first > end) {
      merged.push_back(range);
    } else {
      begin = std::min(begin, range.first);
      end = std::max(end, range.second);
    }
  }
  merged.emplace_back(begin, end);
  std::sort(merged.begin(), merged.end());
  written_ = std::move(merged);
}

Fx3Program Fx3BootLoader::LoadedProgram(uint32_t entry) const {
  Fx3Program program{entry, {}};
  for (const auto& [begin, end] : written_) {
    const auto bytes = Map(begin, end - begin);
    program.sections.push_back({begin, {bytes.begin(), bytes.end()}});
  }
  return program;
}

Status Fx3BootLoader::ControlTransfer(const ControlSetup& setup, std::span<uint8_t> data,
                                      size_t& transferred) {
  transferred = 0;
  std::unique_lock lock(mutex_);
  if (!present_) return Status::Gone;
  if ((setup.bmRequestType & kFx3RequestTypeMask) != kFx3RequestTypeVendor ||
      setup.bRequest != kRequestRam || data.size() > kFx3MaxTransfer) {
    return Status::Stall;
  }
  const uint32_t address = uint32_t(setup.wIndex) << 16 | setup.wValue;
  const bool in = setup.bmRequestType & kFx3DirectionIn;
  if (!in && data.empty()) {
    // Jump: only into downloaded code; the boot loader is gone once its program runs.
    const bool loaded = std::any_of(written_.begin(), written_.end(), [&](const auto& range) {
      return range.first <= address && address < range.second;
    });
    if (!loaded) return Status::Stall;
    const Fx3Program program = LoadedProgram(address);
    present_ = false;
    const JumpHandler onJump = onJump_;
    lock.unlock();
    if (onJump) onJump(program);
    return Status::Ok;
  }
  if (const auto rom = MapRom(address, data.size()); in && !data.empty() && rom.size() == data.size()) {
    std::copy(rom.begin(), rom.end(), data.begin());
    transferred = data.size();
    return Status::Ok;
  }
  const auto ram = Map(address, data.size());
  if (ram.size() != data.size()) return Status::Stall;
  if (in) {
    std::copy(ram.begin(), ram.end(), data.begin());
  } else {
    std::copy(data.begin(), data.end(), ram.begin());
    AddWritten(address, data.size());
  }
  transferred = data.size();
  return Status::Ok;
}

}  // namespace camemu
