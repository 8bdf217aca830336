// Calls into the SDK from Python: without the GIL for the call's whole length (waits and device
// transfers must not stall other Python threads), a failure raised as orvixsdk.OrvixError.
#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "int_enum.h"
#include "log_tail.h"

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
