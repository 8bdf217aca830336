#include <windows.h>

#include <string>

#include "common/system_error.h"
#include "common/utf8_path.h"

namespace orvix {

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD chars = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (chars == 0 || !text) return "error " + std::to_string(code);
  std::wstring message(text, chars);
  LocalFree(text);
  // The system's texts end in a line break (and often a full stop before it).
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return Utf8OfPath(std::filesystem::path(message));
}

}  // namespace orvix
