/*
 * Implements the UVC layer shared by the ISP and micro-controller families. The constructor asks
 * the family's factory for a register port built on the extension-unit transport and the bootdata
 * header location. Open records the camera's flip setting as the later default. I2C reads, header
 * reads and AP1302 register access go through that port, while I2C writes and the firmware version
 * go to the transport directly. Sensor-register calls go through the ap1302_ helper, and the reset
 * and program-mode operations are single-byte selector commands.
 */
#include "camera/ox_orvix_uvc_camera.h"

#include <array>

#include "common/logger.h"
#include "protocol/bootdata_header.h"
#include "protocol/firmware_version.h"

using orvix::Ok;
using orvix::Status;

namespace {



}  // namespace

OxOrvixUVCCamera::OxOrvixUVCCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device,
                                   uint16_t headerRegister, uint8_t ispDeviceAddress, uint8_t headerDeviceAddress,
                                   const PortFactory& makePort)
    : OxOrvixCamera(std::move(info), std::move(device), ispDeviceAddress, headerDeviceAddress),
      headerRegister_(headerRegister),
      port_(makePort(transport_, {headerDeviceAddress, headerRegister}, Info().displayName)) {}

int OxOrvixUVCCamera::Open() {
  // A failed base open returns -1 before any register traffic.
  if (OxGenericCamera::Open() != 0) return -1;
  std::string version;
  GetUSBFirmwareVersion(version);  // for the payload size
  int flip = 0;
  int flag = 0;
  // The camera streams all the same; only a later flip reset lacks the camera's own setting.
  if (Ok(GetISPImageProcessing(OX_ISP_FLIP, flip, flag))) {
    SetDefaultFlip(flip);
  } else {
    OX_WARN("Read flip setting Fail! The default flip is kept");
  }
  return 0;
}

Status OxOrvixUVCCamera::GetUSBFirmwareVersion(std::string& version) {
  std::array<uint8_t, 4> bytes{};
  if (!Ok(transport_.FirmwareVersion(bytes))) return Status::kFailed;
  version = orvix::FormatFirmwareVersion(bytes);
  return Status::kOk;
}

Status OxOrvixUVCCamera::GenericI2CRead(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                        uint8_t* data) {
  // A null buffer becomes an empty span, so dataLen is ignored.
  return port_->I2CRead(slvAddr, regLen, regAddr, std::span(data, data ? dataLen : 0));
}

Status OxOrvixUVCCamera::GenericI2CWrite(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                         const uint8_t* data) {
  // The payload carries an 8-bit length: a longer write is refused whole, never cut to its low byte.
  if (dataLen > 0xFF) {
    OX_ERROR("Generic I2C write of {} bytes refused: at most 255 fit one request", dataLen);
    return Status::kFailed;
  }
  // Writes bypass port_ and go to the transport directly; reads go through the port.
  return transport_.I2CWrite(slvAddr, regLen, regAddr, std::span(data, data ? dataLen : 0));
}

Status OxOrvixUVCCamera::GetHeaderVersion(uint8_t& version) {
  return orvix::bootdata::ReadHeaderVersion(*port_, version);
}

Status OxOrvixUVCCamera::GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) {
  // A null header fails without touching the device.
  if (!header) return Status::kFailed;
  return orvix::bootdata::ReadHeaderV2(*port_, *header);
}

Status OxOrvixUVCCamera::GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) {
  if (!header) return Status::kFailed;
  return orvix::bootdata::ReadHeaderV3(*port_, *header);
}

Status OxOrvixUVCCamera::AP1302I2CRead(uint16_t address, uint16_t& value) {
  return port_->AP1302Read(address, value);
}

Status OxOrvixUVCCamera::AP1302I2CWrite(uint16_t address, uint16_t value) {
  return port_->AP1302Write(address, value);
}

Status OxOrvixUVCCamera::GetSensorUniqueID(std::string& uid) {
  return ap1302_.GetSensorUniqueID(uid);
}

Status OxOrvixUVCCamera::AP1302SensorRegisterRead(uint16_t sensorId, uint16_t sensorRegister, uint16_t& value) {
  return ap1302_.AP1302SensorRegisterRead(sensorId, sensorRegister, value);
}

Status OxOrvixUVCCamera::AP1302SensorRegisterWrite(uint16_t sensorId, uint16_t sensorRegister, uint16_t value) {
  return ap1302_.AP1302SensorRegisterWrite(sensorId, sensorRegister, value);
}

Status OxOrvixUVCCamera::ResetUVC() {
  // Sends the single byte 0x01; a failure is logged and mapped to kFailed.
  if (!Ok(port_->SendCommand(orvix::selector::kResetUvc, 0x01))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Reset UVC Fail");
    return Status::kFailed;
  }
  return Status::kOk;
}

Status OxOrvixUVCCamera::GotoFX3ProgramMode() {
  if (!Ok(port_->SendCommand(orvix::selector::kProgramMode, 0x01))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Goto FX3 Program Mode Fail");
    return Status::kFailed;
  }
  return Status::kOk;
}

Status OxOrvixUVCCamera::SetISPReset(uint8_t level) {
  // Unlike the two commands above, the byte sent is the caller's level.
  if (!Ok(port_->SendCommand(orvix::selector::kIspReset, level))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Reset UVC Fail");
    return Status::kFailed;
  }
  return Status::kOk;
}
