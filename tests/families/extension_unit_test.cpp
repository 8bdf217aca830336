// The extension-unit requests of both families: firmware version, generic I2C transfers and
// their limits, the AP1302 register window and its relayed form, headers, one-byte commands.
#include <gtest/gtest.h>

#include <future>

#include "camera/ox_oci_camera.h"
#include "camera/ox_ocs_camera.h"
#include "family_fixture.h"

namespace {

using Family = FamilyTest;
constexpr uint8_t kEeprom = 0x54;

camemu::DeviceConfig PaxiWithFirmware(std::array<uint8_t, 4> firmware) {
  auto config = camemu::PresetConfig("paxi");
  config.firmware = firmware;
  return config;
}

TEST_F(Family, FirmwareVersionIsFourTwoDigitPieces) {
  std::string version;
  EXPECT_EQ(OxGetUSBFirmwareVersion(Camera(kPaxi), version), 0);
  EXPECT_EQ(version, "24.07.03.01");
  EXPECT_EQ(OxGetUSBFirmwareVersion(Camera(kPaxs), version), 0);
  EXPECT_EQ(version, "24.07.03.01");
}

TEST_F(Family, FirmwareVersionWithLeadingZeroByteIsAFailedRead) {
  UseDevices({PaxiWithFirmware({0, 1, 2, 3})});
  std::string version = "kept";
  EXPECT_EQ(OxGetUSBFirmwareVersion(Camera(0), version), -1);
  EXPECT_EQ(version, "kept");
  EXPECT_TRUE(log_.Contains("UVC: Get Firmware Version Fail"));
}

struct I2CLimitCase {
  std::array<uint8_t, 4> firmware;  // 256-byte payloads from 23.12 on, 512 before
  uint8_t regLen;
  uint16_t dataLen;
  bool nullData;
  int expected;
};

TEST_F(Family, GenericI2CReadRefusesWhatDoesNotFitThePayloadBeforeSending) {
  const I2CLimitCase cases[] = {
      {{24, 7, 3, 1}, 2, 250, false, 0},  {{24, 7, 3, 1}, 2, 251, false, -1}, {{23, 12, 0, 0}, 2, 250, false, 0},
      {{23, 5, 0, 0}, 2, 506, false, 0},  {{23, 5, 0, 0}, 2, 507, false, -1}, {{24, 7, 3, 1}, 0, 4, false, -1},
      {{24, 7, 3, 1}, 3, 4, false, -1},   {{24, 7, 3, 1}, 2, 4, true, -1},    {{23, 5, 0, 0}, 2, 65535, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.firmware[0]) << "." << int(c.firmware[1]) << " width "
                                    << int(c.regLen) << " length " << c.dataLen);
    UseDevices({PaxiWithFirmware(c.firmware)});
    auto camera = Camera(0);
    const uint64_t before = ExtensionTransfers(0, 6);
    std::vector<uint8_t> data(c.dataLen);
    EXPECT_EQ(OxGenericI2CRead(camera, kEeprom, c.regLen, 0x0000, c.dataLen, c.nullData ? nullptr : data.data()),
              c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(data, Device(0).EepromBytes(0, c.dataLen));
    } else {
      EXPECT_EQ(ExtensionTransfers(0, 6), before) << "nothing may be sent";
    }
  }
}

TEST_F(Family, GenericI2CWriteRefusesLengthsAnEightBitFieldCannotCarry) {
  auto camera = Camera(kPaxi);
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 2, 0x2000, 128, data.data()), 0);  // one EEPROM page
  EXPECT_EQ(Device(kPaxi).EepromBytes(0x2000, 128), std::vector<uint8_t>(data.begin(), data.begin() + 128));
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 2, 0x2000, 250, data.data()), 0);  // the largest write

  const uint64_t before = ExtensionTransfers(kPaxi, 6);
  // Never cut to the low eight bits (256 -> 0, 257 -> 1, 300 -> 44) and reported as written.
  for (const uint16_t length : {256, 257, 260, 300}) {
    EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 2, 0x3000, length, data.data()), -1) << length;
  }
  EXPECT_EQ(Device(kPaxi).EepromBytes(0x3000, 1), (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 2, 0x3000, 251, data.data()), -1);
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 1, 0x3000, 252, data.data()), -1);
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 3, 0x3000, 4, data.data()), -1);
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 2, 0x3000, 4, nullptr), -1);
  EXPECT_EQ(ExtensionTransfers(kPaxi, 6), before);
}

TEST_F(Family, FailedTransfersAreReportedNotRetried) {
  auto camera = Camera(kPaxi);
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 6}, 2});  // the GET_CUR of the read
  uint8_t byte = 0;
  EXPECT_EQ(OxGenericI2CRead(camera, kEeprom, 2, 0, 1, &byte), -1);
  EXPECT_TRUE(log_.Contains("UVC: Generic I2C Read Fail"));
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 6}, 1});
  EXPECT_EQ(OxGenericI2CWrite(camera, kEeprom, 2, 0, 1, &byte), -1);
}

// Payloads as the camera's transport builds them.
TEST(GenericI2CPayload, LaysOutAddressWidthRegisterAndLength) {
  ExtensionUnitTransport probe([] { return nullptr; });
  auto oneByteRegister = probe.I2CPayload(0x54 * 2 + 1, 1, 0x1234, 3);
  EXPECT_EQ(oneByteRegister.size(), 256u);
  EXPECT_EQ(std::vector<uint8_t>(oneByteRegister.begin(), oneByteRegister.begin() + 6),
            (std::vector<uint8_t>{0xA9, 0x01, 0x34, 0x00, 0x03, 0x00}));
  auto header = probe.I2CPayload(0x54 * 2 + 1, 2, 0x0000, 125);
  EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 7),
            (std::vector<uint8_t>{0xA9, 0x02, 0x00, 0x00, 0x00, 0x7D, 0x00}));
  auto relayed = probe.I2CPayload(0x91, 4, 0xF0000000 + 0x52DE, 2);
  EXPECT_EQ(std::vector<uint8_t>(relayed.begin(), relayed.begin() + 8),
            (std::vector<uint8_t>{0x91, 0x04, 0xF0, 0x00, 0x52, 0xDE, 0x00, 0x02}));
  EXPECT_TRUE(std::all_of(relayed.begin() + 8, relayed.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Family, RegisterWindowReachesTheIspOnBothFamilies) {
  auto paxi = Camera(kPaxi);
  uint16_t value = 0;
  const uint64_t before = ExtensionTransfers(kPaxi, 5);
  EXPECT_EQ(OxAP1302I2CRead(paxi, 0x0000, value), 0);
  EXPECT_EQ(value, 0x0265);
  EXPECT_EQ(ExtensionTransfers(kPaxi, 5), before + 2);  // SET_CUR, then GET_CUR
  EXPECT_EQ(OxAP1302I2CWrite(paxi, 0x7000, 0x1234), 0);
  EXPECT_EQ(IspRegister(0x7000), 0x1234);

  auto paxs = Camera(kPaxs);
  EXPECT_EQ(OxAP1302I2CRead(paxs, 0x0000, value), 0);
  EXPECT_EQ(value, 0x0265);
  EXPECT_EQ(OxAP1302I2CWrite(paxs, 0x52DE, 0x7FFF), 0);
  EXPECT_EQ(Device(kPaxs).Mcu().Ap1302Register(0x52DE), 0x7FFF);
  EXPECT_EQ(ExtensionTransfers(kPaxs, 5), 0u);  // relayed through the MCU, never the window
}

TEST_F(Family, ConcurrentReadsGetTheirOwnAnswers) {
  auto paxi = Camera(kPaxi);
  auto paxs = Camera(kPaxs);
  auto reader = [](std::shared_ptr<OxCamera> camera, uint16_t reg, uint16_t expected) {
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
      uint16_t value = 0;
      if (OxAP1302I2CRead(camera, reg, value) != 0 || value != expected) ++wrong;
    }
    return wrong;
  };
  Device(kPaxs).Mcu().SetRegister(0x3138, 0x1234);
  auto paxsRegister = [&] {
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
      int value = 0, flag = 0;
      if (OxGetISPImageProcessing(paxs, OX_ISP_WHITE_BALANCE_TEMPERATURE, value, flag) != 0 || value != 0x1234) {
        ++wrong;
      }
    }
    return wrong;
  };
  auto chip = std::async(std::launch::async, reader, paxi, 0x0000, 0x0265);
  auto saturation = std::async(std::launch::async, reader, paxi, 0x7006, 0x1000);
  auto relayed = std::async(std::launch::async, reader, paxs, 0x0000, 0x0265);
  auto temperature = std::async(std::launch::async, paxsRegister);
  auto gamma = std::async(std::launch::async, reader, paxi, 0x700A, 0x2333);
  auto zoom = std::async(std::launch::async, reader, paxi, 0x1010, 0x0100);
  EXPECT_EQ(gamma.get(), 0);
  EXPECT_EQ(zoom.get(), 0);
  EXPECT_EQ(chip.get(), 0);
  EXPECT_EQ(saturation.get(), 0);
  EXPECT_EQ(relayed.get(), 0);
  EXPECT_EQ(temperature.get(), 0);
}

TEST_F(Family, HeadersComeFromEachFamilysHeaderDevice) {
  auto paxi = Camera(kPaxi);
  auto paxs = Camera(kPaxs);
  EXPECT_EQ(OxGetHeaderVersion(paxi), 3);
  EXPECT_EQ(OxGetHeaderVersion(paxs), 3);
  auto header = std::make_unique<OxHeaderV3>();
  ASSERT_EQ(OxGetBootdataHeaderV3(paxi, header), 0);
  const auto eeprom = Device(kPaxi).EepromBytes(0, sizeof(OxHeaderV3));
  EXPECT_EQ(std::memcmp(header.get(), eeprom.data(), eeprom.size()), 0);
  ASSERT_EQ(OxGetBootdataHeaderV3(paxs, header), 0);
  EXPECT_EQ(header->headerVersion, 3);

  std::unique_ptr<OxHeaderV3> empty;
  std::unique_ptr<OxHeaderV2> emptyV2;
  EXPECT_EQ(OxGetBootdataHeaderV3(paxi, empty), -1);
  EXPECT_EQ(OxGetBootdataHeaderV2(paxi, emptyV2), -1);
}

TEST_F(Family, OpenReadsTheFlipDefault) {
  auto paxi = Camera(kPaxi, false);
  int min = 0, max = 0, step = 0, def = -1;
  EXPECT_EQ(OxGetISPImageProcessingRange(paxi, OX_ISP_FLIP, min, max, step, def), 0);
  EXPECT_EQ(def, 0);
  Device(kPaxi).SetIspRegister(0x100C, 0x0002);
  ASSERT_EQ(OxOpen(paxi), 0);
  EXPECT_EQ(OxGetISPImageProcessingRange(paxi, OX_ISP_FLIP, min, max, step, def), 0);
  EXPECT_EQ(def, 2);
}

TEST_F(Family, ClosedCameraAnswersEveryFeatureWithFailure) {
  auto paxi = Camera(kPaxi, false);
  uint8_t fps = 0;
  int value = 0, flag = 0;
  std::string text;
  EXPECT_EQ(OxGetMaxFPS(paxi, fps), -1);
  EXPECT_EQ(OxGetISPImageProcessing(paxi, OX_ISP_BRIGHTNESS, value, flag), -1);
  EXPECT_EQ(OxGetUSBFirmwareVersion(paxi, text), -1);
  EXPECT_EQ(OxGetSensorUniqueID(paxi, text), -1);
}

TEST_F(Family, OneByteCommands) {
  auto paxi = Camera(kPaxi);
  auto paxs = Camera(kPaxs);  // before the PAXI camera restarts and leaves the discovery list
  EXPECT_EQ(OxResetUVC(paxi), 0);
  EXPECT_EQ(ExtensionTransfers(kPaxi, 3), 1u);

  auto& mcu = dynamic_cast<OxOrvixCamera&>(*paxs);
  EXPECT_EQ(mcu.SetMCUBootMode(1), orvix::Status::kOk);
  EXPECT_TRUE(Device(kPaxs).Mcu().InBootLoader());
  EXPECT_EQ(mcu.SetMCUBootMode(0), orvix::Status::kOk);
  EXPECT_FALSE(Device(kPaxs).Mcu().InBootLoader());
  EXPECT_EQ(mcu.SetMCUBootMode(7), orvix::Status::kFailed);  // the bridge refuses other modes
}

}  // namespace
