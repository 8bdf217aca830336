// Where a message comes from, for checks shared by several operations: the "[Class::Method][line]"
// prefix names the public operation, not the helper doing the check.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "common/logger.h"

struct CallSite {
  std::string function;
  int line;
};

#define OX_SITE (CallSite{std::string(::orvix::logging::MethodName(__PRETTY_FUNCTION__)), __LINE__})

// `format` holds the whole message, its "[{}][{}]" prefix included (some texts have no space
// after it).
template <class... Args>
void LogAt(spdlog::level::level_enum level, const CallSite& site, std::string_view format, const Args&... args) {
  orvix::logging::Current()->log(level, fmt::runtime(format), site.function, site.line, args...);
}
