// The one status internal functions return; the entry layer turns it into the public results
// (0, -1 and the capture results -1..-3) and nothing below it does.
#pragma once

namespace orvix {

enum class Status {
  kOk,
  kFailed,
};

constexpr bool Ok(Status status) { return status == Status::kOk; }
constexpr Status StatusOf(bool ok) { return ok ? Status::kOk : Status::kFailed; }

// The status of a 0/-1 result from code that still answers in public results.
constexpr Status FromResult(int result) { return StatusOf(result == 0); }

// 0 or -1, the result of the public int functions.
constexpr int ToResult(Status status) { return Ok(status) ? 0 : -1; }

}  // namespace orvix
