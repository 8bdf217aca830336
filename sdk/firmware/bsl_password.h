// The 32-byte password that unlocks the PAXS boot-strap loader. A loader accepts only the
// password its camera was provisioned with, so it is a setting: the environment variable
// ORVIXSDK_BSL_PASSWORD, else the "bsl_password" entry of the [OCS] section of OxConfig.conf
// (64 hexadecimal digits either way), else the factory value. Never logged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orvix::bsl {

using Password = std::array<uint8_t, 32>;

// Empty when a setting is present but is not 64 hexadecimal digits.
std::optional<Password> UnlockPassword();

// The factory value, built from constants at run time rather than stored as one block.
Password FactoryPassword();

}  // namespace orvix::bsl
