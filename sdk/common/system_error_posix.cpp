#include <cstring>

#include "common/system_error.h"

namespace orvix {

std::string SystemErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace orvix
