/*
 * Returns "Linux " plus uname's kernel release, which is empty on failure.
 */
#include <sys/utsname.h>

#include "platform_version.h"

namespace orvixsdk {

std::string PlatformVersionText() {
  utsname name{};
  const std::string release = ::uname(&name) == 0 ? name.release : "";
  return "Linux " + release;
}

}  // namespace orvixsdk
