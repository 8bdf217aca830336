// The one exception guard of the exported functions: no exception leaves the library.
#pragma once

#include <exception>

#include "common/logger.h"

namespace orvix::entry {

// How a caught exception is logged: the current API's logger, or the legacy one.
using ExceptionReport = void (*)(const char* function, const char* what) noexcept;

inline void LogException(const char* function, const char* what) noexcept {
  try {
    logging::Log(spdlog::level::err, "{}: Unexpected error: {}", function, what);
  } catch (...) {
    // Nothing is left to report with.
  }
}

// Called inside a catch block: reports the exception in flight and gives the function's failure
// result. Functions whose messages name themselves through __func__ (a lambda would rename them)
// use it as the handler of a function-try-block.
template <class Result>
Result Failed(const char* function, Result failed, ExceptionReport report = LogException) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    report(function, e.what());
  } catch (...) {
    report(function, "unknown exception");
  }
  return failed;
}

// The body of a public function: an exception from below (memory, a thread, a file system, a
// faulty backend) is logged and the caller gets the function's failure result instead.
template <class Result, class Call>
Result Guard(const char* function, Result failed, Call call, ExceptionReport report = LogException) noexcept {
  try {
    return call();
  } catch (...) {
    return Failed(function, failed, report);
  }
}

}  // namespace orvix::entry
