// The operating system's own text for one of its error numbers (a Win32 error code on Windows, an
// errno value elsewhere), for log lines.
#pragma once

#include <string>

namespace orvix {

std::string SystemErrorText(unsigned long code);

}  // namespace orvix
