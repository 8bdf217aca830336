// The exception guard of the legacy API: the entry layer's guard, reporting to the legacy logger
// in its own words.
#pragma once

#include "camera/entry_guard.h"
#include "common/legacy_logger.h"

namespace orvix::legacy {

inline void LogException(const char* function, const char* what) noexcept {
  try {
    logging::LegacyError("[%s][%d] exception %s", function, __LINE__, what);
  } catch (...) {
    // Nothing is left to report with.
  }
}

template <class Result, class Call>
Result Guard(const char* function, Result failed, Call call) noexcept {
  return entry::Guard(function, failed, call, LogException);
}

}  // namespace orvix::legacy

// The handler of a legacy member function's function-try-block: its messages name it through
// __func__, which a guarding lambda would change.
#define OZ_FAILED(result) ::orvix::entry::Failed(__func__, (result), ::orvix::legacy::LogException)
