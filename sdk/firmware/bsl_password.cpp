#include "firmware/bsl_password.h"

#include <cstdlib>
#include <string>

#include "common/config_file.h"
#include "firmware/hex_digit.h"

namespace orvix::bsl {
namespace {

constexpr const char* kEnvironment = "ORVIXSDK_BSL_PASSWORD";
constexpr const char* kSection = "OCS";
constexpr const char* kKey = "bsl_password";

std::optional<Password> Parse(const std::string& text) {
  Password password{};
  if (text.size() != password.size() * 2) return std::nullopt;
  for (size_t i = 0; i < password.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    password[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return password;
}

// The configured text, if any: the environment first, then the configuration file.
std::optional<std::string> Setting() {
  if (const char* value = std::getenv(kEnvironment)) return std::string(value);
  const std::string path = FindConfigFile("OxConfig");
  ConfigMap config;
  if (path.empty() || ReadConfigFile(path, config) != 0) return std::nullopt;
  const auto section = config.find(kSection);
  if (section == config.end()) return std::nullopt;
  const auto entry = section->second.find(kKey);
  if (entry == section->second.end() || entry->second.empty()) return std::nullopt;
  return entry->second.back();
}

}  // namespace

Password FactoryPassword() {
  constexpr uint8_t kSeed[] = {0x4F, 0x58, 0x42, 0x53};
  Password password{};
  uint8_t state = 0x5A;
  for (size_t i = 0; i < password.size(); ++i) {
    state = static_cast<uint8_t>(state * 5 + kSeed[i % 4]);
    password[i] = static_cast<uint8_t>(state ^ (i * 0x1D));
  }
  return password;
}

std::optional<Password> UnlockPassword() {
  const auto setting = Setting();
  return setting ? Parse(*setting) : FactoryPassword();
}

}  // namespace orvix::bsl
