// The standard codec against Flutter's own known-answer vectors, layer by layer.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// Parses whitespace-separated hex pairs, so "03 78" gives {0x03, 0x78} and "" gives an empty
// vector; a token that is not hex makes std::stoul throw.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::istringstream in(hex);
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
  return bytes;
}

// Takes head by value and appends tail to that copy.
std::vector<uint8_t> Concat(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const flutter::StandardMessageCodec& Codec() { return flutter::StandardMessageCodec::GetInstance(); }

// A known answer: the test label, the decoded value and its exact encoded bytes.
struct Vector {
  const char* name;
  EncodableValue value;
  std::vector<uint8_t> bytes;
};

std::vector<Vector> MessageVectors() {
  // Sizes of 254 and 0x10000 are the points where the size field grows: 254 is written as fe
  // followed by the 16-bit fe 00, and 0x10000 as ff followed by the 32-bit 00 00 01 00; smaller
  // sizes take a single byte.
  std::vector<uint8_t> u254(254), u64k(0x10000);
  for (size_t i = 0; i < u254.size(); ++i) u254[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < u64k.size(); ++i) u64k[i] = static_cast<uint8_t>(i * 7);
  // Typed-list data is padded to its element size from the start of the message, as in Int32List:
  // 09, count 03, two zero bytes to reach offset 4. In the map, key 2 is written before "a"
  // because the map orders an int before a string.
  return {
      {"null", EncodableValue(), Bytes("00")},
      {"true", EncodableValue(true), Bytes("01")},
      {"false", EncodableValue(false), Bytes("02")},
      {"int32", EncodableValue(int32_t{0x12345678}), Bytes("03 78 56 34 12")},
      {"int32 min", EncodableValue(int32_t{-2147483647 - 1}), Bytes("03 00 00 00 80")},
      {"int64", EncodableValue(int64_t{0x1234567890abcdef}), Bytes("04 ef cd ab 90 78 56 34 12")},
      {"int64 below int32", EncodableValue(int64_t{-2147483649LL}), Bytes("04 ff ff ff 7f ff ff ff ff")},
      {"double", EncodableValue(3.14159265358979311599796346854), Bytes("06 00 00 00 00 00 00 00 18 2d 44 54 fb 21 09 40")},
      {"string", EncodableValue("hello world"), Bytes("07 0b 68 65 6c 6c 6f 20 77 6f 72 6c 64")},
      {"utf-8", EncodableValue("h\u263Aw"), Bytes("07 05 68 e2 98 ba 77")},
      {"empty string", EncodableValue(""), Bytes("07 00")},
      {"nested list",
       EncodableValue(EncodableList{EncodableValue(), EncodableValue("hello"), EncodableValue(3.14), EncodableValue(47),
                                    EncodableValue(EncodableList{EncodableValue(42), EncodableValue("nested")})}),
       Bytes("0c 05 00 07 05 68 65 6c 6c 6f 06 00 00 00 00 00 1f 85 eb 51 b8 1e 09 40 03 2f 00 00 00 0c 02 03 2a 00 "
             "00 00 07 06 6e 65 73 74 65 64")},
      {"empty list", EncodableValue(EncodableList{}), Bytes("0c 00")},
      {"Uint8List", EncodableValue(std::vector<uint8_t>{0xba, 0x5e, 0xba, 0x11}), Bytes("08 04 ba 5e ba 11")},
      {"Int32List", EncodableValue(std::vector<int32_t>{0x12345678, -1, 0}),
       Bytes("09 03 00 00 78 56 34 12 ff ff ff ff 00 00 00 00")},
      {"empty Int32List", EncodableValue(std::vector<int32_t>{}), Bytes("09 00 00 00")},
      {"Float64List", EncodableValue(std::vector<double>{3.141592653589793, 1000.0}),
       Bytes("0b 02 00 00 00 00 00 00 18 2d 44 54 fb 21 09 40 00 00 00 00 00 40 8f 40")},
      {"Uint8List of 254", EncodableValue(u254), Concat(Bytes("08 fe fe 00"), u254)},
      {"Uint8List of 0x10000", EncodableValue(u64k), Concat(Bytes("08 ff 00 00 01 00"), u64k)},
      {"Int64List", EncodableValue(std::vector<int64_t>{-2}), Bytes("0a 01 00 00 00 00 00 00 fe ff ff ff ff ff ff ff")},
      {"Float32List", EncodableValue(std::vector<float>{1.0f}), Bytes("0e 01 00 00 00 00 80 3f")},
      {"map", EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(1)}, {EncodableValue(2), EncodableValue()}}),
       Bytes("0d 02 03 02 00 00 00 00 07 01 61 03 01 00 00 00")},
  };
}

TEST(StandardMessageCodec, EncodesAndDecodesTheKnownVectors) {
  for (const auto& v : MessageVectors()) {
    // Each vector is checked in both directions: encoding must give the exact bytes, and decoding
    // those bytes must give back an equal value.
    EXPECT_EQ(*Codec().EncodeMessage(v.value), v.bytes) << v.name;
    auto decoded = Codec().DecodeMessage(v.bytes.data(), v.bytes.size());
    ASSERT_TRUE(decoded) << v.name;
    EXPECT_EQ(*decoded, v.value) << v.name;
  }
}

TEST(StandardMessageCodec, AlignmentCountsFromTheStartOfTheMessage) {
  // A double after one list byte and one size byte pads to offset 8: six zero bytes.
  const auto bytes = Codec().EncodeMessage(EncodableValue(EncodableList{EncodableValue(1.0)}));
  EXPECT_EQ(*bytes, Bytes("0c 01 06 00 00 00 00 00 00 00 00 00 00 00 f0 3f"));
  // An empty typed list is aligned too, as Dart writes it: [Float64List(0), null] pads the list's
  // data to offset 8, so the null after it sits at offset 8.
  const auto bytes2 = Bytes("0c 02 0b 00 00 00 00 00 00");
  const EncodableValue value(EncodableList{EncodableValue(std::vector<double>{}), EncodableValue()});
  EXPECT_EQ(*Codec().EncodeMessage(value), bytes2);
  auto decoded = Codec().DecodeMessage(bytes2.data(), bytes2.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, value);
  // Dart's [Int32List(0), Int64List(0), Float32List(0), 7]: each empty list's padding, then the int.
  const auto bytes3 = Bytes("0c 04 09 00 0a 00 00 00 0e 00 00 00 03 07 00 00 00");
  // Int32List's count sits at offset 3, so its empty data at 4 is already aligned; Int64List's
  // count at 5 pads two bytes to 8; Float32List's count at 9 pads two bytes to 12, where the int's
  // tag 03 sits.
  decoded = Codec().DecodeMessage(bytes3.data(), bytes3.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, EncodableValue(EncodableList{EncodableValue(std::vector<int32_t>{}),
                                                   EncodableValue(std::vector<int64_t>{}),
                                                   EncodableValue(std::vector<float>{}), EncodableValue(7)}));
  // Encoding the decoded value again gives the same bytes, padding included.
  EXPECT_EQ(*Codec().EncodeMessage(*decoded), bytes3);
}

TEST(StandardMessageCodec, ReadsLargeIntegersAsTheirText) {
  // Tag 05 is read as a string of 4 bytes, "1234", not turned into a number.
  const auto bytes = Bytes("05 04 31 32 33 34");
  EXPECT_EQ(*Codec().DecodeMessage(bytes.data(), bytes.size()), EncodableValue("1234"));
}

TEST(StandardMessageCodec, RefusesEveryTruncationOfEveryVector) {
  for (const auto& v : MessageVectors()) {
    // Every proper prefix, from 0 bytes up to one short of the whole, must be refused rather than
    // read past its end.
    for (size_t size = 0; size < v.bytes.size(); ++size) {
      EXPECT_FALSE(Codec().DecodeMessage(v.bytes.data(), size)) << v.name << " cut to " << size;
    }
  }
}

TEST(StandardMessageCodec, RefusesMalformedInput) {
  std::vector<uint8_t> deep;
  // 100000 nested one-element lists ending in a null are well formed byte by byte, so only the
  // depth can make the decoder refuse them.
  for (int i = 0; i < 100000; ++i) {
    deep.push_back(0x0c);
    deep.push_back(0x01);
  }
  deep.push_back(0x00);
  // The sizes here claim far more data than follows: 0xffffffff bytes, 0xffff elements, 0x7fffffff
  // doubles, 0x80000000 map pairs.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"unknown tag", Bytes("0f")},
      {"tag 255", Bytes("ff")},
      {"string size past the end", Bytes("07 05 68 69")},
      {"32-bit size past the end", Bytes("08 ff ff ff ff ff 00")},
      {"16-bit size past the end", Bytes("0c fe ff ff 00")},
      {"huge typed list", Bytes("0b ff ff ff ff 7f 00 00")},
      {"huge map", Bytes("0d ff 00 00 00 80")},
      {"trailing bytes", Bytes("00 00")},
      {"unknown tag inside a list", Bytes("0c 02 00 10")},
      {"nesting too deep", deep},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(Codec().DecodeMessage(bytes.data(), bytes.size())) << name;
}

// Records which of the three result callbacks fired; a null result or null details leaves value as
// the default null.
class RecordingResult : public flutter::MethodResult<EncodableValue> {
 public:
  std::string kind, code, message;
  EncodableValue value;

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    kind = "success";
    if (result) value = *result;
  }
  void ErrorInternal(const std::string& c, const std::string& m, const EncodableValue* details) override {
    kind = "error";
    code = c;
    message = m;
    if (details) value = *details;
  }
  void NotImplementedInternal() override { kind = "not implemented"; }
};

TEST(StandardMethodCodec, EncodesCallsAndEnvelopesAsFlutterDoes) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  const auto count = EncodableValue(EncodableList{EncodableValue("count"), EncodableValue(42)});
  EXPECT_EQ(*codec.EncodeMethodCall(flutter::MethodCall<EncodableValue>("hello", nullptr)),
            Bytes("07 05 68 65 6c 6c 6f 00"));
  EXPECT_EQ(*codec.EncodeMethodCall(flutter::MethodCall<EncodableValue>("hello", std::make_unique<EncodableValue>(count))),
            Bytes("07 05 68 65 6c 6c 6f 0c 02 07 05 63 6f 75 6e 74 03 2a 00 00 00"));
  // Without a value, a success envelope is 00 followed by an encoded null; an error is 01, then
  // code, message and details, with any that are missing written as null.
  EXPECT_EQ(*codec.EncodeSuccessEnvelope(), Bytes("00 00"));
  const EncodableValue hello("hello");
  EXPECT_EQ(*codec.EncodeSuccessEnvelope(&hello), Bytes("00 07 05 68 65 6c 6c 6f"));
  EXPECT_EQ(*codec.EncodeErrorEnvelope("error"), Bytes("01 07 05 65 72 72 6f 72 00 00"));
  EXPECT_EQ(*codec.EncodeErrorEnvelope("error", "message", &count),
            Bytes("01 07 05 65 72 72 6f 72 07 07 6d 65 73 73 61 67 65 0c 02 07 05 63 6f 75 6e 74 03 2a 00 00 00"));
}

TEST(StandardMethodCodec, DecodesCallsAndEnvelopes) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  const auto call_bytes = Bytes("07 05 68 65 6c 6c 6f 0c 02 07 05 63 6f 75 6e 74 03 2a 00 00 00");
  auto call = codec.DecodeMethodCall(call_bytes.data(), call_bytes.size());
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method_name(), "hello");
  EXPECT_EQ(*call->arguments(), EncodableValue(EncodableList{EncodableValue("count"), EncodableValue(42)}));
  // Refused in turn: no bytes; a method name that is not a string; a name with no argument after
  // it; a trailing byte after the argument.
  for (const auto& bad : {Bytes(""), Bytes("03 01 00 00 00 00"), Bytes("07 05 68 65 6c 6c 6f"), Bytes("07 01 61 00 00")}) {
    EXPECT_FALSE(codec.DecodeMethodCall(bad.data(), bad.size()));
  }

  struct Case {
    std::vector<uint8_t> bytes;
    std::string kind, code, message;
    EncodableValue value;
  };
  for (const auto& c : {Case{Bytes("00 07 05 68 65 6c 6c 6f"), "success", "", "", EncodableValue("hello")},
                        Case{Bytes("01 07 05 65 72 72 6f 72 00 00"), "error", "error", "", EncodableValue()},
                        Case{Bytes("01 07 05 65 72 72 6f 72 07 07 6d 65 73 73 61 67 65 03 2a 00 00 00"), "error",
                             "error", "message", EncodableValue(42)},
                        Case{{}, "not implemented", "", "", EncodableValue()}}) {
    RecordingResult result;
    ASSERT_TRUE(codec.DecodeAndProcessResponseEnvelope(c.bytes.data(), c.bytes.size(), &result));
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.value, c.value);
  }
  // Refused in turn: envelope tag 02; an error code that is not a string; a byte after a success
  // value; an error code cut short.
  for (const auto& bad : {Bytes("02"), Bytes("01 03 01 00 00 00 00 00"), Bytes("00 00 00"), Bytes("01 07 01 65")}) {
    RecordingResult result;
    EXPECT_FALSE(codec.DecodeAndProcessResponseEnvelope(bad.data(), bad.size(), &result));
  }
}

}  // namespace
