// UTF-8 and wide strings (UTF-32 where wchar_t has 32 bits, UTF-16 where it has 16).
#pragma once

#include <string>

namespace orvix::legacy {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

}  // namespace orvix::legacy
