#include "camera/ox_orvix_uvc_camera.h"

#include <array>

#include "common/logger.h"
#include "protocol/bootdata_header.h"
#include "protocol/firmware_version.h"

namespace {

using orvix::Ok;


}  // namespace

OxOrvixUVCCamera::OxOrvixUVCCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device,
                                   uint16_t headerRegister, uint8_t ispDeviceAddress, uint8_t headerDeviceAddress,
                                   const PortFactory& makePort)
    : OxOrvixCamera(std::move(info), std::move(device), ispDeviceAddress, headerDeviceAddress),
      headerRegister_(headerRegister),
      port_(makePort(transport_, {headerDeviceAddress, headerRegister}, Info().displayName)) {}

int OxOrvixUVCCamera::Open() {
  if (OxGenericCamera::Open() != 0) return -1;
  std::string version;
  GetUSBFirmwareVersion(version);  // for the payload size
  int flip = 0;
  int flag = 0;
  if (GetISPImageProcessing(OX_ISP_FLIP, flip, flag) >= 0) SetDefaultFlip(flip);
  return 0;
}

int OxOrvixUVCCamera::GetUSBFirmwareVersion(std::string& version) {
  std::array<uint8_t, 4> bytes{};
  if (!Ok(transport_.FirmwareVersion(bytes))) return -1;
  version = orvix::FormatFirmwareVersion(bytes);
  return 0;
}

int OxOrvixUVCCamera::GenericI2CRead(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                     uint8_t* data) {
  return orvix::ToResult(transport_.I2CRead(slvAddr, regLen, regAddr, std::span(data, data ? dataLen : 0)));
}

int OxOrvixUVCCamera::GenericI2CWrite(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                      const uint8_t* data) {
  // The payload carries an 8-bit length: a longer write is refused whole, never cut to its low byte.
  if (dataLen > 0xFF) {
    OX_ERROR("Generic I2C write of {} bytes refused: at most 255 fit one request", dataLen);
    return -1;
  }
  return orvix::ToResult(transport_.I2CWrite(slvAddr, regLen, regAddr, std::span(data, data ? dataLen : 0)));
}

int OxOrvixUVCCamera::GetHeaderVersion(uint8_t& version) {
  return orvix::ToResult(orvix::bootdata::ReadHeaderVersion(*port_, version));
}

int OxOrvixUVCCamera::GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) {
  if (!header) return -1;
  return orvix::ToResult(orvix::bootdata::ReadHeaderV2(*port_, *header));
}

int OxOrvixUVCCamera::GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) {
  if (!header) return -1;
  return orvix::ToResult(orvix::bootdata::ReadHeaderV3(*port_, *header));
}

int OxOrvixUVCCamera::AP1302I2CRead(uint16_t address, uint16_t& value) {
  return orvix::ToResult(port_->AP1302Read(address, value));
}

int OxOrvixUVCCamera::AP1302I2CWrite(uint16_t address, uint16_t value) {
  return orvix::ToResult(port_->AP1302Write(address, value));
}

int OxOrvixUVCCamera::GetSensorUniqueID(std::string& uid) {
  return orvix::ToResult(ap1302_.GetSensorUniqueID(uid));
}

int OxOrvixUVCCamera::AP1302SensorRegisterRead(uint16_t sensorId, uint16_t sensorRegister, uint16_t& value) {
  return orvix::ToResult(ap1302_.AP1302SensorRegisterRead(sensorId, sensorRegister, value));
}

int OxOrvixUVCCamera::AP1302SensorRegisterWrite(uint16_t sensorId, uint16_t sensorRegister, uint16_t value) {
  return orvix::ToResult(ap1302_.AP1302SensorRegisterWrite(sensorId, sensorRegister, value));
}

int OxOrvixUVCCamera::ResetUVC() {
  if (!Ok(port_->SendCommand(orvix::selector::kResetUvc, 0x01))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Reset UVC Fail");
    return -1;
  }
  return 0;
}

int OxOrvixUVCCamera::GotoFX3ProgramMode() {
  return orvix::ToResult(port_->SendCommand(orvix::selector::kProgramMode, 0x01));
}

int OxOrvixUVCCamera::SetISPReset(uint8_t level) {
  if (!Ok(port_->SendCommand(orvix::selector::kIspReset, level))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Reset UVC Fail");
    return -1;
  }
  return 0;
}
