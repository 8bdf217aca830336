#include "camera/ox_orvix_uvc_camera.h"

#include <array>
#include <cstring>

#include "common/logger.h"
#include "protocol/firmware_version.h"

namespace {

constexpr uint8_t kSelectorVersion = 1;
constexpr uint8_t kSelectorProgramMode = 2;
constexpr uint8_t kSelectorResetUvc = 3;
constexpr uint8_t kSelectorGenericI2C = 6;
constexpr uint8_t kSelectorIspReset = 9;

constexpr uint16_t kShortPayload = 256;
constexpr uint16_t kLongPayload = 512;
// The address byte, the width byte and the two length bytes leave the rest of a payload for the
// register address and the data.
constexpr size_t kPayloadOverhead = 4;

void LogError(const char* text) { orvix::logging::Current()->error(text); }

bool ValidRegisterWidth(uint8_t regLen) { return regLen == 1 || regLen == 2; }

}  // namespace

OxOrvixUVCCamera::OxOrvixUVCCamera(CameraDeviceInfo info, uint16_t headerRegister, uint8_t ispDeviceAddress,
                                   uint8_t headerDeviceAddress)
    : OxOrvixCamera(std::move(info), ispDeviceAddress, headerDeviceAddress), headerRegister_(headerRegister) {}

int OxOrvixUVCCamera::Open() {
  if (OxGenericCamera::Open() != 0) return -1;
  std::string version;
  GetUSBFirmwareVersion(version);  // for the payload size
  int flip = 0;
  int flag = 0;
  if (GetISPImageProcessing(OX_ISP_FLIP, flip, flag) >= 0) SetDefaultFlip(flip);
  return 0;
}

bool OxOrvixUVCCamera::SetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t length) {
  CameraControl* control = Control();
  return control && control->SetExtensionUnit({kExtensionUnitNode, selector, kUvcSetCur, length, data}) == 0;
}

bool OxOrvixUVCCamera::GetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t length) {
  CameraControl* control = Control();
  return control && control->GetExtensionUnit({kExtensionUnitNode, selector, kUvcGetCur, length, data}) == 0;
}

bool OxOrvixUVCCamera::SendCommand(uint8_t selector, uint8_t value) { return SetExtensionUnit(selector, &value, 1); }

int OxOrvixUVCCamera::GetUSBFirmwareVersion(std::string& version) {
  std::array<uint8_t, 4> bytes{};
  if (!GetExtensionUnit(kSelectorVersion, bytes.data(), bytes.size()) || bytes[0] == 0) {
    LogError("UVC: Get Firmware Version Fail");
    return -1;
  }
  version = orvix::FormatFirmwareVersion(bytes);
  // Short payloads from 23.12 on: a later major version, or 23 with minor 12 or above.
  shortPayload_ = bytes[0] > 23 || (bytes[0] == 23 && bytes[1] > 11);
  return 0;
}

std::vector<uint8_t> OxOrvixUVCCamera::I2CPayload(uint8_t addressByte, uint8_t regLen, uint32_t regAddr,
                                                   uint16_t dataLen) const {
  std::vector<uint8_t> payload(shortPayload_ ? kShortPayload : kLongPayload, 0);
  payload[0] = addressByte;
  payload[1] = regLen;
  for (uint8_t i = 0; i < regLen; ++i) payload[2 + i] = static_cast<uint8_t>(regAddr >> (8 * (regLen - 1 - i)));
  payload[2 + regLen] = static_cast<uint8_t>(dataLen >> 8);
  payload[3 + regLen] = static_cast<uint8_t>(dataLen);
  return payload;
}

bool OxOrvixUVCCamera::Exchange(uint8_t selector, uint8_t* data, uint16_t length) {
  std::lock_guard lock(exchange_);
  return SetExtensionUnit(selector, data, length) && GetExtensionUnit(selector, data, length);
}

bool OxOrvixUVCCamera::TransferI2C(std::vector<uint8_t>& payload, bool read) {
  const auto length = static_cast<uint16_t>(payload.size());
  return read ? Exchange(kSelectorGenericI2C, payload.data(), length)
              : SetExtensionUnit(kSelectorGenericI2C, payload.data(), length);
}

int OxOrvixUVCCamera::GenericI2CRead(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                     uint8_t* data) {
  if (!data || !ValidRegisterWidth(regLen)) return -1;
  auto payload = I2CPayload(static_cast<uint8_t>(slvAddr * 2 + 1), regLen, regAddr, dataLen);
  if (kPayloadOverhead + regLen + dataLen > payload.size()) return -1;
  if (!TransferI2C(payload, true)) {
    LogError("UVC: Generic I2C Read Fail");
    return -1;
  }
  std::memcpy(data, payload.data() + kPayloadOverhead + regLen, dataLen);
  return 0;
}

int OxOrvixUVCCamera::GenericI2CWrite(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                      const uint8_t* data) {
  // The payload carries an 8-bit length.
  const uint8_t count = static_cast<uint8_t>(dataLen);
  if (!data || !ValidRegisterWidth(regLen)) return -1;
  auto payload = I2CPayload(static_cast<uint8_t>(slvAddr * 2), regLen, regAddr, count);
  if (kPayloadOverhead + regLen + count > payload.size()) return -1;
  std::memcpy(payload.data() + kPayloadOverhead + regLen, data, count);
  if (!TransferI2C(payload, false)) {
    LogError("UVC: Generic I2C Write Fail");
    return -1;
  }
  return 0;
}

int OxOrvixUVCCamera::GetHeaderVersion(uint8_t& version) {
  return GenericI2CRead(HeaderDeviceAddress(), 2, headerRegister_, 1, &version);
}

int OxOrvixUVCCamera::GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) {
  if (!header) return -1;
  return GenericI2CRead(HeaderDeviceAddress(), 2, headerRegister_, sizeof(OxHeaderV2),
                        reinterpret_cast<uint8_t*>(header.get()));
}

int OxOrvixUVCCamera::GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) {
  if (!header) return -1;
  return GenericI2CRead(HeaderDeviceAddress(), 2, headerRegister_, sizeof(OxHeaderV3),
                        reinterpret_cast<uint8_t*>(header.get()));
}

int OxOrvixUVCCamera::ResetUVC() {
  if (!SendCommand(kSelectorResetUvc, 0x01)) {
    LogError("UVC: Reset UVC Fail");
    return -1;
  }
  return 0;
}

int OxOrvixUVCCamera::GotoFX3ProgramMode() { return SendCommand(kSelectorProgramMode, 0x01) ? 0 : -1; }

int OxOrvixUVCCamera::SetISPReset(uint8_t level) {
  if (!SendCommand(kSelectorIspReset, level)) {
    LogError("UVC: Reset UVC Fail");
    return -1;
  }
  return 0;
}
