// Bootdata headers, from the camera and from image files, as maps.
#include <cstring>
#include <iostream>

#include "orvixsdk_plugin.h"

namespace orvixsdk {

namespace {

// The bytes up to the first zero, at most the field's size.
template <size_t N>
std::string FixedText(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its end with no zero yields all N bytes and is never
  // read past.
  return std::string(field, strnlen(field, N));
}

// Two lowercase digits per byte, high nibble first: the byte 0x3a becomes "3a", so `count` bytes
// give 2 × count characters.
std::string Hex(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

// Wraps each header field as a 32-bit channel integer; narrower fields widen to int32_t on the way
// in.
EncodableValue Int(int32_t value) { return EncodableValue(value); }

// Answers the record the SDK filled or allocated as a map.
template <class Header, class Convert>
void AnswerHeader(Result& result, int status, const std::unique_ptr<Header>& header, const char* failure,
                  Convert&& convert) {
  // A nonzero status and a null header both fail, so `convert` is never given a missing record.
  if (status != 0 || !header) {
    result.Error("ORVIXSDK_ERROR", failure, EncodableValue(status));
    return;
  }
  // The converter returns an EncodableMap, which is sent as one map value.
  result.Success(EncodableValue(convert(*header)));
}

}  // namespace

EncodableMap OrvixSDKPluginImpl::OxHeaderV2ToEncodableMap(const OxHeaderV2& header) {
  // Text fields are cut at their first zero. The checksum and length are cast to int32_t, the
  // channel's integer type.
  return EncodableMap{
      {EncodableValue("headerVersion"), Int(header.headerVersion)},
      {EncodableValue("contentOffset"), Int(header.contentOffset)},
      {EncodableValue("productName"), EncodableValue(FixedText(header.productName))},
      {EncodableValue("productVersion"), Int(header.productVersion)},
      {EncodableValue("headInfo"), EncodableValue(FixedText(header.headInfo))},
      {EncodableValue("lensVersion"), Int(header.lensVersion)},
      {EncodableValue("contentVersion"), Int(header.contentVersion)},
      {EncodableValue("contentChecksum"), Int(static_cast<int32_t>(header.contentChecksum))},
      {EncodableValue("contentLen"), Int(static_cast<int32_t>(header.contentLen))},
      {EncodableValue("pllBootdataLen"), Int(header.pllBootdataLen)},
  };
}

// Converts a V3 header to a map. The byte-array IDs go out as hex strings, the two firmware
// version numbers as a two-element list, and the record time as six separate integers.
EncodableMap OrvixSDKPluginImpl::OxHeaderV3ToEncodableMap(const OxHeaderV3& header) {
  // The keys match the struct's field names, one entry per field.
  return EncodableMap{
      {EncodableValue("headerVersion"), Int(header.headerVersion)},
      {EncodableValue("contentOffset"), Int(header.contentOffset)},
      {EncodableValue("sensorType"), Int(header.sensorType)},
      {EncodableValue("sensorFuseId"), EncodableValue(Hex(header.sensorFuseId, sizeof(header.sensorFuseId)))},
      {EncodableValue("productName"), EncodableValue(FixedText(header.productName))},
      {EncodableValue("lensId"), EncodableValue(Hex(header.lensId, sizeof(header.lensId)))},
      {EncodableValue("fixChecksum"), Int(header.fixChecksum)},
      {EncodableValue("rmFwVersion"), EncodableValue(EncodableList{Int(header.rmFwVersion[0]), Int(header.rmFwVersion[1])})},
      {EncodableValue("vendorFwVersion"), Int(header.vendorFwVersion)},
      {EncodableValue("customNumber"), Int(header.customNumber)},
      {EncodableValue("recordYear"), Int(header.recordYear)},
      {EncodableValue("recordMonth"), Int(header.recordMonth)},
      {EncodableValue("recordDay"), Int(header.recordDay)},
      {EncodableValue("recordHour"), Int(header.recordHour)},
      {EncodableValue("recordMinute"), Int(header.recordMinute)},
      {EncodableValue("recordSecond"), Int(header.recordSecond)},
      {EncodableValue("mipiDatarate"), Int(header.mipiDatarate)},
      {EncodableValue("contentLen"), Int(static_cast<int32_t>(header.contentLen))},
      {EncodableValue("contentChecksum"), Int(header.contentChecksum)},
      {EncodableValue("totalChecksum"), Int(header.totalChecksum)},
  };
}

// Fills a header record allocated here; the FromFile handlers instead leave allocation to the SDK.
void OrvixSDKPluginImpl::handleGetBootdataHeaderV2(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get BootdataHeaderV2";
  // Under kFailure, a non-integer handle is answered as ORVIXSDK_ERROR with `failure` rather than
  // as INVALID_ARGUMENT.
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    auto header = std::make_unique<OxHeaderV2>();  // zero-filled; the SDK fills it
    const int status = OxGetBootdataHeaderV2(camera, header);
    AnswerHeader(*result, status, header, failure, OxHeaderV2ToEncodableMap);
  });
}

void OrvixSDKPluginImpl::handleGetBootdataHeaderV3(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get BootdataHeaderV3";
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    auto header = std::make_unique<OxHeaderV3>();
    const int status = OxGetBootdataHeaderV3(camera, header);
    // The status is printed to stdout on both success and failure, before the answer.
    std::cout << "sdk plugin: OxGetBootdataHeaderV3 ret: " << status << std::endl;
    AnswerHeader(*result, status, header, failure, OxHeaderV3ToEncodableMap);
  });
}

// Takes a bare path string and no camera handle, so it runs under Guarded rather than WithCamera.
void OrvixSDKPluginImpl::handleGetBootdataHeaderV2FromFile(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get BootdataHeaderV2 from file";
  Guarded(result, failure, kFailure, [&] {
    const auto path = extractArgument<std::string>(call.arguments(), "imgPath must be a string");
    // Left empty on purpose. If the SDK leaves it empty, AnswerHeader answers the failure even
    // when the status is 0.
    std::unique_ptr<OxHeaderV2> header;  // the SDK allocates it
    const int status = OxGetBootdataHeaderV2FromFile(path, header);
    AnswerHeader(*result, status, header, failure, OxHeaderV2ToEncodableMap);
  });
}

// Same flow as the V2 file reader, with the V3 record and converter.
void OrvixSDKPluginImpl::handleGetBootdataHeaderV3FromFile(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to get BootdataHeaderV3 from file";
  Guarded(result, failure, kFailure, [&] {
    const auto path = extractArgument<std::string>(call.arguments(), "imgPath must be a string");
    std::unique_ptr<OxHeaderV3> header;
    const int status = OxGetBootdataHeaderV3FromFile(path, header);
    AnswerHeader(*result, status, header, failure, OxHeaderV3ToEncodableMap);
  });
}

}  // namespace orvixsdk
