/*
 * Identifies the sensor behind the ISP, and writes or erases the bootdata EEPROM over the camera's
 * register port. CheckProduct reads the ISP's bootdata stage. If bootdata is running, it asks the
 * sensor access for the sensor IDs. Otherwise it starts the ISP itself, opens its sensor bus and
 * reads the IDs through the ADV_SIPM engine; either way IdentifySensor turns the IDs into a
 * product name and colour type. UpgradeSensorFW checks the image's header and writes the image in
 * 128-byte chunks from address 0. A version-3 header is then stamped with the fuse ID and its two
 * checksums. Each public operation holds one port transaction until it returns.
 */
#include "firmware/ox_paxi_firmware_upgrade.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <vector>

#include "common/logger.h"
#include "common/sleep.h"
#include "firmware/firmware_file.h"
#include "firmware/hex_digit.h"
#include "firmware/progress.h"
#include "firmware/sensor_identity.h"
#include "orvixsdk/orvixsdk.h"
#include "protocol/bootdata_header.h"

namespace {

using orvix::Ok;
using std::chrono::milliseconds;
using Word4 = std::array<uint8_t, 4>;

// I2C device that ReadIsp and WriteIsp address, always with 2-byte register indices (kRegWidth).
constexpr uint8_t kIsp = 0x3D;
constexpr uint8_t kRegWidth = 2;
constexpr uint16_t kChipVersion = 0x0000;
constexpr uint16_t kErrorCode = 0x0006;
constexpr uint16_t kBootdataStage = 0x6002;
constexpr uint16_t kStartCommand = 0xF05A;
constexpr uint16_t kWindowSelect = 0xF038;
constexpr uint16_t kSipmGo = 0xE000;
constexpr uint16_t kSipmControl = 0xE004;
constexpr uint16_t kSipmSensor = 0xE008;
constexpr uint16_t kSipmRegister = 0xE00C;
constexpr uint16_t kSipmData = 0xE010;

// A stage register reading 0xFFFF sends CheckProduct down the sensor-bus path instead of starting
// the ISP.
constexpr uint16_t kBootdataRunning = 0xFFFF;
// Chip-version word that BringUpIsp waits for after its start command.
constexpr std::array<uint8_t, 2> kAp1302Version = {0x02, 0x65};
constexpr std::array<uint8_t, 2> kZeroWord = {0x00, 0x00};
constexpr Word4 kZero = {0, 0, 0, 0};
// 32-bit words are most significant byte first, so kOne is the value 1;
// ReadSensorRegisterThroughIsp decodes its result the same way.
constexpr Word4 kOne = {0, 0, 0, 1};

// Tried in this order; the first address that gives both a nonzero chip ID and a nonzero customer
// ID ends the search.
constexpr uint8_t kSensorAddresses[] = {0x20, 0x6C, 0x6E};
constexpr uint16_t kSensorChipId = 0x3000;
constexpr uint16_t kSensorCustomerId = 0x31FE;

// 20 reads 100 ms apart give each PollIsp about two seconds, plus transfer time, before it reports
// kTimedOut.
constexpr int kPolls = 20;
constexpr milliseconds kPollWait{100};
constexpr milliseconds kSetupWait{50};
// StampHeader's pause between writing the fuse ID and reading the header back.
constexpr milliseconds kHeaderSettle{1000};

// The AP1302's own values that open its sensor bus to the host; their meaning is the ISP's.
struct SetupWrite {
  uint16_t reg;
  Word4 value;
};
// BringUpIsp writes these in listed order, and WriteIsp sleeps 50 ms after each one, so the 11
// writes take at least 550 ms.
constexpr SetupWrite kIspSetup[] = {
    {kWindowSelect, {0x00, 0x20, 0x00, 0x00}}, {kSipmSensor, {0x00, 0x00, 0x07, 0x8F}},
    {kWindowSelect, {0x00, 0x2B, 0x00, 0x00}}, {0xE020, {0x04, 0x40, 0x02, 0x01}},
    {kWindowSelect, {0x00, 0x2A, 0x00, 0x00}}, {kSipmGo, {0x00, 0x00, 0x04, 0x90}},
    {kSipmControl, {0x00, 0x00, 0x06, 0x9A}},  {kSipmGo, {0x00, 0x00, 0x04, 0x9A}},
    {kWindowSelect, {0x00, 0x29, 0x00, 0x00}}, {0xE014, {0x00, 0x1E, 0x00, 0xEF}},
    {0xE028, {0x00, 0x1E, 0x00, 0xEF}},
};

// Header bytes the checksums cover, and where they are stored.
constexpr size_t kChecksummedBytes = 122;
// Fixed checksum covers bytes 0..100 and sits at 101..102. The total covers all 122 bytes read,
// that stored fixed checksum included, and sits at 123..124, outside what it covers.
constexpr uint16_t kFixChecksumOffset = 101;
constexpr uint16_t kTotalChecksumOffset = 123;
// The eight fuse words go to EEPROM offsets 5, 7, ..., 19.
constexpr uint16_t kFuseIdOffset = 5;
constexpr int kFuseIdWords = 8;

// A failed ISP transfer ends the product check; it is named here, once for all its callers.
bool ReadIsp(orvix::RegisterPort& port, uint16_t reg, std::span<uint8_t> value) {
  if (Ok(port.I2CRead(kIsp, kRegWidth, reg, value))) return true;
  OX_ERROR("Read ISP register 0x{:04x} Fail!", reg);
  return false;
}

bool WriteIsp(orvix::RegisterPort& port, uint16_t reg, std::span<const uint8_t> value) {
  if (!Ok(port.I2CWrite(kIsp, kRegWidth, reg, value))) {
    OX_ERROR("Write ISP register 0x{:04x} Fail!", reg);
    return false;
  }
  // Only writes pace themselves; reads and polls add no delay beyond kPollWait.
  orvix::Sleep(kSetupWait);
  return true;
}

// The camera loads its bootdata from EEPROM address 0: an image that does not start with a whole
// header of a version it knows would leave it without one.
bool CheckBootdataImage(const CallSite& site, std::span<const uint8_t> image) {
  if (image.empty()) {
    LogAt(spdlog::level::err, site, "[{}][{}] Firmware file is empty: a bootdata image starts with its header");
    return false;
  }
  const uint8_t version = image[0];
  // The first byte picks the header size: 2 and 3 give their header struct sizes, any other value
  // gives 0 and is refused.
  const size_t header = version == 2 ? sizeof(OxHeaderV2) : version == 3 ? sizeof(OxHeaderV3) : 0;
  if (header == 0) {
    LogAt(spdlog::level::err, site,
          "[{}][{}] Firmware file starts with header version {}: a bootdata image has header version 2 or 3", version);
    return false;
  }
  // A file that starts with 3 but is shorter than sizeof(OxHeaderV3) is refused before any EEPROM
  // write.
  if (image.size() < header) {
    LogAt(spdlog::level::err, site, "[{}][{}] Firmware file of {} bytes is shorter than its {}-byte version-{} header",
          image.size(), header, version);
    return false;
  }
  return true;
}

// Eight 16-bit words from 32 hexadecimal digits; an ID of zeros was not read and is refused.
bool ParseFuseId(const std::string& uid, std::array<uint16_t, kFuseIdWords>& words) {
  // Exactly 32 characters: a "0x" prefix, separators or spaces make the length or a digit check
  // fail.
  if (uid.size() != 4 * kFuseIdWords) return false;
  for (size_t i = 0; i < uid.size(); ++i) {
    const int digit = orvix::HexDigit(uid[i]);
    if (digit < 0) return false;
    // Digits fill words[i / 4] most significant first, so "1A2B..." gives words[0] = 0x1A2B. Four
    // 4-bit shifts push out whatever the word held before.
    words[i / 4] = static_cast<uint16_t>(words[i / 4] << 4 | digit);
  }
  return std::any_of(words.begin(), words.end(), [](uint16_t word) { return word != 0; });
}

}  // namespace

// Reads `reg` of the ISP until it shows `expected`, waiting between reads; `last` keeps the last
// bytes read.
template <size_t N>
OxPAXIFirmwareUpgrade::Poll OxPAXIFirmwareUpgrade::PollIsp(uint16_t reg, const std::array<uint8_t, N>& expected,
                                                           std::array<uint8_t, N>& last) {
  // Stops at the first read equal to `expected`; a failed transfer ends the poll at once, without
  // waiting.
  for (int i = 0; i < kPolls; ++i) {
    if (!ReadIsp(port_, reg, last)) return Poll::kReadFailed;
    if (last == expected) return Poll::kMatched;
    orvix::Sleep(kPollWait);
  }
  return Poll::kTimedOut;
}

int OxPAXIFirmwareUpgrade::CheckProduct(std::string& productName, std::string& colorType) {
  OX_INFO("Start check produce name and color type");
  // The transaction is released at whichever return ends the check.
  const auto transaction = port_.BeginTransaction();
  std::array<uint8_t, 2> stageBytes{};
  if (!ReadIsp(port_, kBootdataStage, stageBytes)) return -1;
  // The stage register is big-endian: bytes {0xFF, 0xFF} give kBootdataRunning.
  const uint16_t stage = static_cast<uint16_t>(stageBytes[0] << 8 | stageBytes[1]);
  uint16_t chipId = 0;
  uint16_t customerId = 0;
  if (stage == kBootdataRunning) {
    // Its result is not checked: the IDs it leaves, zero when no sensor answered, go to
    // IdentifySensor in either case.
    SensorIdsFromSensorBus(chipId, customerId);
  } else if (!BringUpIsp() || !SensorIdsFromIsp(chipId, customerId)) {
    return -1;
  }
  if (!orvix::IdentifySensor("PAXI-", chipId, customerId, productName, colorType)) {
    OX_ERROR("Unknown sensor chip");
    return -1;
  }
  return 0;
}

// A running bootdata leaves the sensor bus to the ISP's sensor-access engine.
bool OxPAXIFirmwareUpgrade::SensorIdsFromSensorBus(uint16_t& chipId, uint16_t& customerId) {
  for (uint8_t sensor : kSensorAddresses) {
    chipId = 0;
    customerId = 0;
    // A failed read counts as chip ID 0, so the next address is tried.
    if (!Ok(sensor_.readRegister(sensor, kSensorChipId, chipId))) chipId = 0;
    OX_DEBUG("Sensor chip ID: 0x{:04x}", chipId);
    if (chipId == 0) continue;
    if (!Ok(sensor_.readRegister(sensor, kSensorCustomerId, customerId))) customerId = 0;
    OX_DEBUG("Sensor customer ID: 0x{:04x}", customerId);
    // A chip ID with a zero customer ID moves on; after the last address, its values stay in the
    // outputs.
    if (customerId != 0) return true;
  }
  return false;
}

// Starts the ISP without bootdata and opens its sensor bus to the host.
bool OxPAXIFirmwareUpgrade::BringUpIsp() {
  const std::array<uint8_t, 2> start = {0x00, 0x14};
  if (!WriteIsp(port_, kStartCommand, start)) return false;
  std::array<uint8_t, 2> word{};
  // `word` is reused by all three polls; after a timeout it holds the last value read, which the
  // error messages print.
  const Poll found = PollIsp(kChipVersion, kAp1302Version, word);
  if (found != Poll::kMatched) {
    // kReadFailed was already logged by ReadIsp, so only a timeout is logged here.
    if (found == Poll::kTimedOut) OX_ERROR("Can not found the ISP!");
    return false;
  }
  OX_INFO("Found the ISP!");
  for (const SetupWrite& write : kIspSetup) {
    if (!WriteIsp(port_, write.reg, write.value)) return false;
  }
  // After setup, the error register and then the bootdata stage must each read zero.
  const Poll error = PollIsp(kErrorCode, kZeroWord, word);
  if (error != Poll::kMatched) {
    if (error == Poll::kTimedOut) OX_ERROR("Check ISP error fail, error = {:02x}{:02x}", word[0], word[1]);
    return false;
  }
  const Poll stage = PollIsp(kBootdataStage, kZeroWord, word);
  if (stage != Poll::kMatched) {
    if (stage == Poll::kTimedOut) OX_ERROR("Check ISP BOOTDATA STAGE fail, error = {:02x}{:02x}", word[0], word[1]);
    return false;
  }
  return true;
}

// False only when a transfer fails; a sensor that does not answer leaves the IDs at 0.
bool OxPAXIFirmwareUpgrade::SensorIdsFromIsp(uint16_t& chipId, uint16_t& customerId) {
  for (size_t n = 0; n < std::size(kSensorAddresses); ++n) {
    const uint8_t sensor = kSensorAddresses[n];
    OX_DEBUG("Check Sensor {} ID 0x{:02x}", n, sensor);
    chipId = 0;
    customerId = 0;
    Poll read = ReadSensorRegisterThroughIsp(sensor, kSensorChipId, chipId);
    if (read == Poll::kReadFailed) return false;
    // A refusal by the engine, or a zero chip ID, moves on to the next address; only a failed
    // transfer stops the search.
    if (read == Poll::kTimedOut || chipId == 0) continue;
    OX_DEBUG("Sensor chip ID: 0x{:04x}", chipId);
    read = ReadSensorRegisterThroughIsp(sensor, kSensorCustomerId, customerId);
    if (read == Poll::kReadFailed) return false;
    if (read == Poll::kTimedOut) continue;
    OX_DEBUG("Sensor customer ID: 0x{:04x}", customerId);
    if (customerId != 0) return true;
  }
  // Also true when no address gave both IDs; IdentifySensor then judges whatever the last address
  // left.
  return true;
}

// One sensor register through the ISP's ADV_SIPM engine: kTimedOut when the engine refuses.
OxPAXIFirmwareUpgrade::Poll OxPAXIFirmwareUpgrade::ReadSensorRegisterThroughIsp(uint8_t sensor, uint16_t reg, uint16_t& value) {
  const Word4 target = {0, 0, 0, sensor};
  const Word4 readCommand = {0, 0, 0, 0x08};
  const Word4 address = {0, 0, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  Word4 word{};
  // The engine is loaded with the sensor address, read command 0x08 and register index, and then
  // started by setting GO to 1.
  if (!WriteIsp(port_, kSipmSensor, target) || !WriteIsp(port_, kSipmControl, readCommand) ||
      !WriteIsp(port_, kSipmRegister, address) || !WriteIsp(port_, kSipmGo, kOne)) {
    return Poll::kReadFailed;
  }
  // The engine clears GO when it finishes; a nonzero GO after the polls counts as a refusal.
  Poll go = PollIsp(kSipmGo, kZero, word);
  if (go != Poll::kMatched) {
    if (go == Poll::kTimedOut) {
      OX_WARN("Check ISP ADV_SIPM_GO fail, error = {:02x}{:02x}{:02x}{:02x}", word[0], word[1], word[2], word[3]);
    }
    return go;
  }
  // After the first pass, the control register must read 0 before the second pass starts.
  if (!ReadIsp(port_, kSipmControl, word)) return Poll::kReadFailed;
  if (word != kZero) {
    OX_WARN("Check ISP first ADV_SIPM_0_CTL fail, error = {:02x}{:02x}{:02x}{:02x}", word[0], word[1], word[2],
            word[3]);
    return Poll::kTimedOut;
  }
  // Second pass: control set to 1 and GO again; afterwards control must read 1 and the data
  // register holds the result.
  if (!WriteIsp(port_, kSipmControl, kOne) || !WriteIsp(port_, kSipmGo, kOne)) return Poll::kReadFailed;
  go = PollIsp(kSipmGo, kZero, word);
  if (go != Poll::kMatched) {
    if (go == Poll::kTimedOut) {
      OX_WARN("Check ISP ADV_SIPM_GO fail, error = {:02x}{:02x}{:02x}{:02x}", word[0], word[1], word[2], word[3]);
    }
    return go;
  }
  if (!ReadIsp(port_, kSipmControl, word)) return Poll::kReadFailed;
  if (word != kOne) {
    OX_WARN("Check ISP second ADV_SIPM_0_CTL fail, error = {:02x}{:02x}{:02x}{:02x}", word[0], word[1], word[2],
            word[3]);
    return Poll::kTimedOut;
  }
  if (!ReadIsp(port_, kSipmData, word)) return Poll::kReadFailed;
  // The result is in the low two bytes: {00, 00, 0x12, 0x34} gives 0x1234.
  value = static_cast<uint16_t>(word[2] << 8 | word[3]);
  return Poll::kMatched;
}

// One EEPROM page or less: the lower 64 KiB answer at 0x54, the upper at 0x55.
bool OxPAXIFirmwareUpgrade::WriteEeprom(uint32_t address, std::span<const uint8_t> bytes) {
  // Bits 16 and up pick the device: address 0x0FF80 goes to 0x54, 0x10000 to 0x55. The low 16 bits
  // are the register index. Chunks are 128-aligned, so none crosses 0x10000.
  const auto device = static_cast<uint8_t>(kEepromAddress + (address >> 16));
  return Ok(port_.I2CWrite(device, kRegWidth, static_cast<uint16_t>(address), bytes));
}

int OxPAXIFirmwareUpgrade::UpgradeSensorFW(const std::string& path, const std::function<void(int)>& progress) {
  std::vector<uint8_t> image;
  // Past 128 KiB the addresses would wrap onto the start of the image.
  if (!orvix::ReadSensorImage(OX_SITE, path, kEepromSize, fmt::format("the {}-byte EEPROM", kEepromSize), image)) {
    return -1;
  }
  if (!CheckBootdataImage(OX_SITE, image)) return -1;
  const auto transaction = port_.BeginTransaction();
  // Rounds up: a 300-byte image gives 3 chunks of 128, 128 and 44 bytes.
  const size_t chunks = (image.size() + kChunkSize - 1) / kChunkSize;
  for (size_t k = 1; k <= chunks; ++k) {
    const uint32_t address = static_cast<uint32_t>((k - 1) * kChunkSize);
    const auto chunk = std::span(image).subspan(address, std::min<size_t>(kChunkSize, image.size() - address));
    if (!WriteEeprom(address, chunk)) {
      OX_ERROR("Write bootdata at 0x{:05x} Fail!", address);
      return -1;
    }
    // Three chunks report 33, 66 and then 100. 100 comes only with the last chunk, before the
    // header stamp that follows.
    orvix::Report(progress, k < chunks ? static_cast<int>(k * 99.0 / chunks) : 100);
  }
  uint8_t version = 0;
  // The version is read back from the device at the port's header location, not taken from
  // image[0].
  const orvix::HeaderLocation header = port_.Header();
  if (!Ok(port_.ReadByte(header.device, kRegWidth, header.reg, version))) {
    OX_ERROR("Read header version Fail!");
    return -1;
  }
  // Only a version-3 header is stamped; a failed stamp returns its -1, and a version-2 image ends
  // here.
  if (version == 3) {
    const int stamped = StampHeader();
    if (stamped != 0) return stamped;
  }
  OX_INFO("DownloadBootdata Completed.");
  return 0;
}

// A version-3 header carries this sensor's fuse ID and checksums over it.
int OxPAXIFirmwareUpgrade::StampHeader() {
  std::string uid;
  std::array<uint16_t, kFuseIdWords> words{};
  // A missing or invalid fuse ID only warns; the checksums are still written. A failed word write
  // also only warns.
  if (!Ok(sensor_.uniqueId(uid)) || !ParseFuseId(uid, words)) {
    OX_WARN("Get Unique Sensor ID Fail!");
  } else {
    OX_INFO("Get Unique Sensor ID: {}", uid);
    for (int j = 0; j < kFuseIdWords; ++j) {
      if (!Ok(port_.WriteWord(kEepromAddress, kRegWidth, static_cast<uint16_t>(kFuseIdOffset + 2 * j), words[j]))) {
        OX_WARN("Write Unique Sensor ID Fail!");
      }
    }
  }
  orvix::Sleep(kHeaderSettle);

  const orvix::HeaderLocation location = port_.Header();
  OxHeaderV3 header{};
  if (!Ok(port_.I2CRead(location.device, kRegWidth, location.reg,
                        std::span(reinterpret_cast<uint8_t*>(&header), sizeof(header))))) {
    OX_ERROR("GetBootdataHeaderV3 Fail!");
    return -1;
  }
  // The logged bytes come from the header read back from the device, not from the parsed ID.
  const uint8_t* fuse = header.sensorFuseId;
  OX_DEBUG("Get Header Fuse ID: {} {} {} {} {} {} {} {} {} {} {} {} {} {} {}", fuse[0], fuse[1], fuse[2], fuse[3],
           fuse[4], fuse[5], fuse[6], fuse[7], fuse[8], fuse[9], fuse[10], fuse[11], fuse[12], fuse[13], fuse[14]);

  OX_DEBUG("Calculate CheckSum of Fixed Section...");
  std::array<uint8_t, kChecksummedBytes> bytes{};
  if (!Ok(port_.I2CRead(kEepromAddress, kRegWidth, 0, bytes))) {
    OX_ERROR("Read header Fail!");
    return -1;
  }
  // The fixed checksum is stored low byte first, into `bytes` too, so the total computed next
  // includes it.
  const uint16_t fixed = orvix::bootdata::Checksum(std::span(bytes).first(kFixChecksumOffset));
  bytes[kFixChecksumOffset] = static_cast<uint8_t>(fixed);
  bytes[kFixChecksumOffset + 1] = static_cast<uint8_t>(fixed >> 8);
  if (!Ok(port_.I2CWrite(kEepromAddress, kRegWidth, kFixChecksumOffset, std::span(bytes).subspan(kFixChecksumOffset, 2)))) {
    OX_ERROR("Write Fixed Checksum Fail!");
    return -1;
  }
  OX_DEBUG("Fixed Checksum: 0x{:04x}", fixed);
  // The total covers all 122 bytes, the new fixed checksum among them.
  const uint16_t total = orvix::bootdata::Checksum(bytes);
  const std::array<uint8_t, 2> totalBytes = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8)};
  if (!Ok(port_.I2CWrite(kEepromAddress, kRegWidth, kTotalChecksumOffset, totalBytes))) {
    OX_ERROR("Write Total Checksum Fail!");
    return -1;
  }
  OX_DEBUG("Total Checksum: 0x{:04x}", total);
  return 0;
}

int OxPAXIFirmwareUpgrade::CleanSensorFW() {
  const auto transaction = port_.BeginTransaction();
  // A full chunk of 0xFF; every write in the loop below uses the same buffer.
  std::array<uint8_t, kChunkSize> erased{};
  erased.fill(0xFF);
  // 1024 writes of 128 bytes cover 0..0x1FF80; the upper half goes to 0x55, and no progress is
  // reported.
  for (uint32_t address = 0; address < kEepromSize; address += kChunkSize) {
    if (!WriteEeprom(address, erased)) {
      OX_ERROR("Erase bootdata at 0x{:05x} Fail!", address);
      return -1;
    }
  }
  return 0;
}
