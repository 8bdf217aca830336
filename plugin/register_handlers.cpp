// Raw register access: generic I2C, sensor registers behind the AP1302, AP1302 registers. All
// keys are read before the handle is resolved.
#include "orvixsdk_plugin.h"

namespace orvixsdk {

namespace {

struct I2CAddress {
  int handle;
  uint8_t slvAddr;
  uint8_t regLen;
  uint16_t regAddr;
  uint16_t dataLen;
};

// The five keys are read in one place, so the generic read and write check the same fields with
// the same widths: slvAddr and regLen narrow to 8 bits, regAddr and dataLen to 16, while handleId
// stays an int.
I2CAddress ReadI2CAddress(const EncodableMap& map) {
  I2CAddress address{};
  address.handle = IntKey(map, "handleId");
  address.slvAddr = NarrowKey<uint8_t>(map, "slvAddr");
  address.regLen = NarrowKey<uint8_t>(map, "regLen");
  address.regAddr = NarrowKey<uint16_t>(map, "regAddr");
  address.dataLen = NarrowKey<uint16_t>(map, "dataLen");
  return address;
}

// A 16-bit register read answered with the value, or "I2C_ERROR" with `readFailure`.
void AnswerRegister(Result& result, int status, uint16_t value, const char* readFailure) {
  // The unsigned 16-bit value is widened to int32_t so it arrives non-negative: a register holding
  // 0xFFFF answers 65535, not -1.
  AnswerChecked(result, status, readFailure, EncodableValue(static_cast<int32_t>(value)), "I2C_ERROR");
}

}  // namespace

void OrvixSDKPluginImpl::handleGenericI2CRead(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to perform generic I2C read", kFailure, [&] {
    const auto address = ReadI2CAddress(MapArgument(call.arguments()));
    // ResolveCamera is handed the result, and a null camera ends the handler without any further
    // answer here.
    auto camera = ResolveCamera(address.handle, *result);
    if (!camera) return;
    // The buffer holds exactly dataLen zeroed bytes, the count the SDK is told to fill.
    std::vector<uint8_t> data(address.dataLen, 0);
    const int status =
        OxGenericI2CRead(camera, address.slvAddr, address.regLen, address.regAddr, address.dataLen, data.data());
    EncodableList bytes;
    // Bytes are copied only when the status is 0, so a failed read passes an empty list to
    // AnswerChecked; each byte travels as an int32_t from 0 to 255.
    for (size_t i = 0; status == 0 && i < data.size(); ++i) bytes.emplace_back(static_cast<int32_t>(data[i]));
    AnswerChecked(*result, status, "I2C read failed", EncodableValue(std::move(bytes)), "I2C_ERROR");
  });
}

void OrvixSDKPluginImpl::handleGenericI2CWrite(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to perform generic I2C write", kFailure, [&] {
    const auto& map = MapArgument(call.arguments());
    const auto address = ReadI2CAddress(map);
    // map.at throws std::out_of_range when "data" is absent, and get_if gives null when the value
    // is not a list.
    const auto* list = std::get_if<EncodableList>(&map.at(EncodableValue("data")));
    if (!list) throw std::invalid_argument("Data must be a list");
    std::vector<uint8_t> data;
    data.reserve(list->size());
    // Each element must hold an int32_t, or std::get throws std::bad_variant_access before any bus
    // access.
    for (const auto& element : *list) data.push_back(Narrowed<uint8_t>(std::get<int32_t>(element), "data byte"));
    // The SDK reads dataLen bytes: a shorter list would let it read past the data.
    if (data.size() < address.dataLen) throw std::invalid_argument("Data list is shorter than dataLen");
    // A list longer than dataLen is accepted; only its first dataLen bytes are passed on, since
    // dataLen is the count given to the SDK.
    auto camera = ResolveCamera(address.handle, *result);
    if (!camera) return;
    // The SDK's return value is answered as a boolean directly, with no separate status check.
    AnswerBoolean(*result,
                  OxGenericI2CWrite(camera, address.slvAddr, address.regLen, address.regAddr, address.dataLen, data.data()));
  });
}

void OrvixSDKPluginImpl::handleSensorRegisterRead(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to perform sensor register read", kFailure, [&] {
    const auto& map = MapArgument(call.arguments());
    const int handle = IntKey(map, "handleId");
    const auto sid = NarrowKey<uint16_t>(map, "sid");
    const auto addr = NarrowKey<uint16_t>(map, "addr");
    if (auto camera = ResolveCamera(handle, *result)) {
      uint16_t value = 0;
      // The SDK writes the register through the reference; the status, not the value, decides
      // between the value and "I2C_ERROR".
      const int status = OxAP1302SensorRegisterRead(camera, sid, addr, value);
      AnswerRegister(*result, status, value, "Sensor register read failed");
    }
  });
}

void OrvixSDKPluginImpl::handleSensorRegisterWrite(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to perform sensor register write", kFailure, [&] {
    const auto& map = MapArgument(call.arguments());
    const int handle = IntKey(map, "handleId");
    const auto sid = NarrowKey<uint16_t>(map, "sid");
    const auto addr = NarrowKey<uint16_t>(map, "addr");
    // The value written is a full 16-bit register, narrowed like sid and addr.
    const auto data = NarrowKey<uint16_t>(map, "data");
    if (auto camera = ResolveCamera(handle, *result)) AnswerBoolean(*result, OxAP1302SensorRegisterWrite(camera, sid, addr, data));
  });
}

void OrvixSDKPluginImpl::handleAP1302I2CRead(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to perform AP1302 I2C read", kFailure, [&] {
    const auto& map = MapArgument(call.arguments());
    const int handle = IntKey(map, "handleId");
    const auto regAddr = NarrowKey<uint16_t>(map, "regAddr");
    if (auto camera = ResolveCamera(handle, *result)) {
      uint16_t value = 0;
      // Same answer path as the sensor read, with only the AP1302 register address to select.
      const int status = OxAP1302I2CRead(camera, regAddr, value);
      AnswerRegister(*result, status, value, "AP1302 I2C read failed");
    }
  });
}

void OrvixSDKPluginImpl::handleAP1302I2CWrite(const MethodCall& call, MethodResult result) {
  Guarded(result, "Failed to perform AP1302 I2C write", kFailure, [&] {
    const auto& map = MapArgument(call.arguments());
    const int handle = IntKey(map, "handleId");
    const auto regAddr = NarrowKey<uint16_t>(map, "regAddr");
    const auto data = NarrowKey<uint16_t>(map, "data");
    if (auto camera = ResolveCamera(handle, *result)) AnswerBoolean(*result, OxAP1302I2CWrite(camera, regAddr, data));
  });
}

}  // namespace orvixsdk
