// Calls into the SDK from Python: without the GIL for the call's whole length (waits and device
// transfers must not stall other Python threads), a failure raised as orvixsdk.OrvixError. Frame
// waits give the GIL back now and then, so that signals are not held up.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "int_enum.h"
#include "log_tail.h"
#include "orvixsdk/orvixsdk.h"

namespace orvixpy {

namespace py = pybind11;

// A failed SDK call: its function, its result and the error lines it logged.
class SdkError : public std::runtime_error {
 public:
  // `capture`: the result is an OX_CAPTURE_RESULT, raised as a CaptureResult member.
  SdkError(const std::string& function, int result, const std::string& log, bool capture = false);
  const std::string& Function() const { return function_; }
  int Result() const { return result_; }
  bool IsCaptureResult() const { return capture_; }
  const std::string& Log() const { return log_; }
  // The input file the call could not find; empty when it was there (or none was given).
  const std::string& MissingFile() const { return missingFile_; }
  void SetMissingFile(const std::string& path) { missingFile_ = path; }

 private:
  std::string function_;
  int result_;
  std::string log_;
  bool capture_;
  std::string missingFile_;
};

// Runs `call` without the GIL and gives its result; a result `failed` says is a failure raises.
template <class Call, class Failed>
auto CallSdk(const char* function, Call&& call, Failed&& failed) {
  const auto mark = LogTail::Mark();
  std::invoke_result_t<Call> result;
  {
    py::gil_scoped_release release;
    result = call();
  }
  if (failed(result)) {
    int code = -1;  // a handle: empty on failure
    if constexpr (std::is_arithmetic_v<decltype(result)> || std::is_enum_v<decltype(result)>) {
      code = static_cast<int>(result);
    }
    throw SdkError(function, code, LogTail::ErrorsSince(mark), std::is_same_v<decltype(result), OX_CAPTURE_RESULT>);
  }
  return result;
}

// For the functions that answer 0 on success (and OX_CAPTURE_SUCCESS).
template <class Call>
void Checked(const char* function, Call&& call) {
  CallSdk(function, std::forward<Call>(call), [](auto result) { return static_cast<int>(result) != 0; });
}

// The longest a frame wait runs without the GIL before it looks for signals.
inline constexpr std::chrono::milliseconds kWaitSlice{200};

// A frame wait of up to `timeoutMs`, as `wait(sliceMs)` calls of at most kWaitSlice: between them,
// with the GIL, a pending signal raises its exception (KeyboardInterrupt for Ctrl-C) at once rather
// than when a wait of up to 65 s ends. A slice that gives up before its time (not streaming, the
// stream ended) ends the wait. A failure raises as Checked does, with what every slice logged.
template <class Wait>
void CheckedWait(const char* function, uint16_t timeoutMs, Wait&& wait) {
  using Clock = std::chrono::steady_clock;
  const auto mark = LogTail::Mark();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  OX_CAPTURE_RESULT result;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const auto slice = std::clamp(left, std::chrono::milliseconds(0), kWaitSlice);
    const auto start = Clock::now();
    {
      py::gil_scoped_release release;
      result = wait(static_cast<uint16_t>(slice.count()));
    }
    const bool waitedOut = Clock::now() - start >= slice;
    if (result != OX_CAPTURE_NO_FRAME || left <= slice || !waitedOut) break;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  if (result != OX_CAPTURE_SUCCESS) throw SdkError(function, result, LogTail::ErrorsSince(mark), true);
}

// Checked for a call that reads the file at `path`: when it fails and the file is not there, the
// error is a FileNotFoundError too.
template <class Call>
void CheckedReading(const char* function, const std::string& path, Call&& call) {
  try {
    Checked(function, std::forward<Call>(call));
  } catch (SdkError& e) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) e.SetMissingFile(path);
    throw;
  }
}

// Registers orvixsdk.OrvixError and its translation from SdkError.
void BindErrors(py::module_& m);

}  // namespace orvixpy
