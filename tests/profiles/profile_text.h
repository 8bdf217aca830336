// Profile documents for tests: the shipped examples, edited member by member.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadTextFile(const std::string& path) {
  // Text mode: a file the library wrote as text reads the same on every platform.
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProfileText {
 public:
  // One of the documents in config/profiles.
  explicit ProfileText(const std::string& example) {
    document_.Parse(ReadTextFile(std::string(ORVIXSDK_SOURCE_DIR "/config/profiles/") + example).c_str());
  }

  template <class T>
  ProfileText& Set(const char* pointer, T value) {
    rapidjson::Pointer(pointer).Set(document_, value);
    return *this;
  }
  ProfileText& Erase(const char* pointer) {
    rapidjson::Pointer(pointer).Erase(document_);
    return *this;
  }
  // `text` is inserted as the JSON value of a root member: for values no document can hold.
  ProfileText& Raw(const char* member, const std::string& text) {
    raw_ += std::string(",\"") + member + "\":" + text;
    return *this;
  }

  std::string Text() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document_.Accept(writer);
    std::string text = buffer.GetString();
    text.insert(text.size() - 1, raw_);
    return text;
  }

 private:
  rapidjson::Document document_;
  std::string raw_;
};
