// UTF-16 texts of the Windows interfaces as the SDK's UTF-8 strings.
#pragma once

#include <string>

std::string Utf8Of(const wchar_t* text);
std::wstring WideOf(const std::string& text);
