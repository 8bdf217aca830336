// The legacy logger "OzLog": asynchronous, used by the legacy API and the low-level pieces that
// came with it. Messages are printf-style with a "[%s][%d] " prefix.
#pragma once

#include <spdlog/fwd.h>

#include <memory>

namespace orvix::logging {

// The legacy logger; created on first use, and again, without a worker thread, in a child of fork.
std::shared_ptr<spdlog::logger> Legacy();

// Formats into a per-thread buffer of 4096 characters and logs at trace, debug or error level,
// then flushes.
void LegacyTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LegacyDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LegacyError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orvix::logging

#define OZ_LOG(fn, format, ...) \
  fn("[%s][%d] " format, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define OZ_TRACE(format, ...) OZ_LOG(::orvix::logging::LegacyTrace, format __VA_OPT__(, ) __VA_ARGS__)
#define OZ_DEBUG(format, ...) OZ_LOG(::orvix::logging::LegacyDebug, format __VA_OPT__(, ) __VA_ARGS__)
#define OZ_ERROR(format, ...) OZ_LOG(::orvix::logging::LegacyError, format __VA_OPT__(, ) __VA_ARGS__)
