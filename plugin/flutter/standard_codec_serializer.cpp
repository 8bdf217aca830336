/*
 * Encodes and decodes EncodableValue trees in the standard codec's byte layout. Each value is a
 * one-byte Tag followed by its payload: sizes go through ReadSize and WriteSize, fixed-width
 * numbers are copied as raw host bytes, and doubles and typed lists are padded to their own width
 * from the message's start. Reading recurses through ReadValueAt with a depth counter and refuses
 * counts that the remaining bytes cannot hold before allocating for them. Writing walks the
 * variant with std::visit and mirrors the read layout tag for tag.
 */
#include "flutter/standard_codec_serializer.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace flutter {

namespace {

// Values are copied byte for byte from memory, so they match the little-endian wire order only on
// a little-endian host.
static_assert(std::endian::native == std::endian::little, "the codec's byte order is the host's");

// These numbers are the tags on the wire and must not change.
enum class Tag : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,
  kFloat64 = 6,
  kString = 7,
  kUint8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// Nesting deeper than this is refused, so that a hostile message cannot exhaust the stack.
constexpr int kMaxDepth = 512;

template <class T>
T ReadFixed(ByteBufferStreamReader* stream) {
  // Copying bytes into a local avoids reading a T from an unaligned place in the buffer.
  T value;
  stream->ReadBytes(reinterpret_cast<uint8_t*>(&value), sizeof(T));
  return value;
}

template <class T>
void WriteFixed(T value, ByteBufferStreamWriter* stream) {
  stream->WriteBytes(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
}

// Elements and, for wider types, the alignment before them. The alignment comes even before an
// empty list: Dart's WriteBuffer writes it and the engine's reader skips it, so a value after an
// empty list is read from where Dart put it.
template <class T>
std::vector<T> ReadTypedList(const StandardCodecSerializer& codec, ByteBufferStreamReader* stream) {
  const size_t count = codec.ReadSize(stream);
  // Padding comes after the size and before the elements, and is read even when the count is zero.
  if constexpr (sizeof(T) > 1) stream->ReadAlignment(sizeof(T));
  // Dividing the remaining bytes avoids overflowing count * sizeof(T): with 10 bytes left, an
  // int32 list may claim at most 2 elements, and a claim of 3 is refused before the vector is
  // allocated.
  if (count > stream->Remaining() / sizeof(T)) throw CodecError("typed list runs past the end");
  std::vector<T> values(count);
  if (count == 0) return values;
  stream->ReadBytes(reinterpret_cast<uint8_t*>(values.data()), count * sizeof(T));
  return values;
}

template <class T>
void WriteTypedList(const StandardCodecSerializer& codec, const std::vector<T>& values, ByteBufferStreamWriter* stream) {
  codec.WriteSize(values.size(), stream);
  if constexpr (sizeof(T) > 1) stream->WriteAlignment(sizeof(T));
  stream->WriteBytes(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T));
}

std::string ReadString(const StandardCodecSerializer& codec, ByteBufferStreamReader* stream) {
  const size_t size = codec.ReadSize(stream);
  // Checked before the string is allocated, so a large claimed size fails without allocating.
  if (size > stream->Remaining()) throw CodecError("string runs past the end");
  std::string text(size, '\0');
  stream->ReadBytes(reinterpret_cast<uint8_t*>(text.data()), size);
  return text;
}

}  // namespace

// One shared instance; the serializer has no data members, so every caller can use it.
const StandardCodecSerializer& StandardCodecSerializer::GetInstance() {
  static const StandardCodecSerializer instance;
  return instance;
}

size_t StandardCodecSerializer::ReadSize(ByteBufferStreamReader* stream) const {
  const uint8_t first = stream->ReadByte();
  // Sizes under 254 are the byte itself; 254 means a two-byte size follows and 255 a four-byte
  // one.
  if (first < 254) return first;
  if (first == 254) return ReadFixed<uint16_t>(stream);
  return ReadFixed<uint32_t>(stream);
}

void StandardCodecSerializer::WriteSize(size_t size, ByteBufferStreamWriter* stream) const {
  // Example: 300 does not fit one byte, so it is written as 254 followed by 2C 01, the
  // little-endian form of 0x012C.
  if (size < 254) {
    stream->WriteByte(static_cast<uint8_t>(size));
  } else if (size <= 0xffff) {
    stream->WriteByte(254);
    WriteFixed(static_cast<uint16_t>(size), stream);
  } else {
    stream->WriteByte(255);
    WriteFixed(static_cast<uint32_t>(size), stream);
  }
}

EncodableValue StandardCodecSerializer::ReadValue(ByteBufferStreamReader* stream) const {
  return ReadValueAt(stream, 0);
}

EncodableValue StandardCodecSerializer::ReadValueAt(ByteBufferStreamReader* stream, int depth) const {
  // Depth grows by one per list or map level; the top value is depth 0.
  if (depth > kMaxDepth) throw CodecError("values nested too deeply");
  // A byte that is no known Tag matches no case and falls through to the throw after the switch.
  switch (static_cast<Tag>(stream->ReadByte())) {
    case Tag::kNull:
      return EncodableValue();
    case Tag::kTrue:
      return EncodableValue(true);
    case Tag::kFalse:
      return EncodableValue(false);
    case Tag::kInt32:
      return EncodableValue(ReadFixed<int32_t>(stream));
    case Tag::kInt64:
      return EncodableValue(ReadFixed<int64_t>(stream));
    case Tag::kFloat64:
      // A double's 8 bytes start at the next multiple of 8: a tag at offset 0 is followed by 7
      // padding bytes.
      stream->ReadAlignment(8);
      return EncodableValue(ReadFixed<double>(stream));
    // A large integer arrives as text and is kept as a std::string, so it is written back with the
    // string tag.
    case Tag::kLargeInt:
    case Tag::kString:
      return EncodableValue(ReadString(*this, stream));
    case Tag::kUint8List:
      return EncodableValue(ReadTypedList<uint8_t>(*this, stream));
    case Tag::kInt32List:
      return EncodableValue(ReadTypedList<int32_t>(*this, stream));
    case Tag::kInt64List:
      return EncodableValue(ReadTypedList<int64_t>(*this, stream));
    case Tag::kFloat64List:
      return EncodableValue(ReadTypedList<double>(*this, stream));
    case Tag::kFloat32List:
      return EncodableValue(ReadTypedList<float>(*this, stream));
    case Tag::kList: {
      const size_t count = ReadSize(stream);
      // Each element takes at least its tag byte, so a count above the remaining bytes cannot be
      // real; the check also bounds the reserve below.
      if (count > stream->Remaining()) throw CodecError("list runs past the end");
      EncodableList list;
      list.reserve(count);
      for (size_t i = 0; i < count; ++i) list.push_back(ReadValueAt(stream, depth + 1));
      return EncodableValue(std::move(list));
    }
    case Tag::kMap: {
      const size_t count = ReadSize(stream);
      // Each entry needs at least two tag bytes, key and value, hence half the remaining bytes.
      if (count > stream->Remaining() / 2) throw CodecError("map runs past the end");
      EncodableMap map;
      for (size_t i = 0; i < count; ++i) {
        EncodableValue key = ReadValueAt(stream, depth + 1);
        // A duplicate key keeps the later value.
        map[std::move(key)] = ReadValueAt(stream, depth + 1);
      }
      return EncodableValue(std::move(map));
    }
  }
  throw CodecError("unknown type tag");
}

void StandardCodecSerializer::WriteValue(const EncodableValue& value, ByteBufferStreamWriter* stream) const {
  // The cast to the variant base lets std::visit see the alternatives.
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kNull));
        } else if constexpr (std::is_same_v<V, bool>) {
          stream->WriteByte(static_cast<uint8_t>(v ? Tag::kTrue : Tag::kFalse));
        } else if constexpr (std::is_same_v<V, int32_t>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kInt32));
          WriteFixed(v, stream);
        } else if constexpr (std::is_same_v<V, int64_t>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kInt64));
          WriteFixed(v, stream);
        } else if constexpr (std::is_same_v<V, double>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kFloat64));
          // Padding goes after the tag so the double lands where the reader's ReadAlignment
          // expects it.
          stream->WriteAlignment(8);
          WriteFixed(v, stream);
        } else if constexpr (std::is_same_v<V, std::string>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kString));
          WriteSize(v.size(), stream);
          stream->WriteBytes(reinterpret_cast<const uint8_t*>(v.data()), v.size());
        } else if constexpr (std::is_same_v<V, std::vector<uint8_t>>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kUint8List));
          WriteTypedList(*this, v, stream);
        } else if constexpr (std::is_same_v<V, std::vector<int32_t>>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kInt32List));
          WriteTypedList(*this, v, stream);
        } else if constexpr (std::is_same_v<V, std::vector<int64_t>>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kInt64List));
          WriteTypedList(*this, v, stream);
        } else if constexpr (std::is_same_v<V, std::vector<double>>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kFloat64List));
          WriteTypedList(*this, v, stream);
        } else if constexpr (std::is_same_v<V, std::vector<float>>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kFloat32List));
          WriteTypedList(*this, v, stream);
        } else if constexpr (std::is_same_v<V, EncodableList>) {
          stream->WriteByte(static_cast<uint8_t>(Tag::kList));
          WriteSize(v.size(), stream);
          for (const auto& element : v) WriteValue(element, stream);
        } else {
          // Every other alternative has a branch above, so a type added to the variant without one
          // stops the build here.
          static_assert(std::is_same_v<V, EncodableMap>);
          stream->WriteByte(static_cast<uint8_t>(Tag::kMap));
          WriteSize(v.size(), stream);
          // Entries are written in EncodableValueLess order, the map's own order.
          for (const auto& [key, element] : v) {
            WriteValue(key, stream);
            WriteValue(element, stream);
          }
        }
      },
      static_cast<const EncodableValueVariant&>(value));
}

}  // namespace flutter
