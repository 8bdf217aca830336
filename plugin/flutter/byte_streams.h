// Byte streams of the standard codec. The reader checks every read against the end of its
// buffer: a message that claims more than it holds is refused, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace flutter {

// Thrown for input that is not a well-formed message.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteBufferStreamReader {
 public:
  ByteBufferStreamReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  uint8_t ReadByte();
  void ReadBytes(uint8_t* out, size_t count);
  // Skips the padding up to the next multiple of `alignment`, counted from the message's start.
  void ReadAlignment(uint8_t alignment);
  size_t Remaining() const { return size_ - location_; }

 private:
  void Require(size_t count) const;

  const uint8_t* bytes_;
  size_t size_;
  size_t location_ = 0;
};

class ByteBufferStreamWriter {
 public:
  explicit ByteBufferStreamWriter(std::vector<uint8_t>* buffer) : buffer_(buffer) {}

  void WriteByte(uint8_t byte) { buffer_->push_back(byte); }
  void WriteBytes(const uint8_t* bytes, size_t count) { buffer_->insert(buffer_->end(), bytes, bytes + count); }
  void WriteAlignment(uint8_t alignment);

 private:
  std::vector<uint8_t>* buffer_;
};

}  // namespace flutter
