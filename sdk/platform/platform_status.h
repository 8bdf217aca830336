// Platform statuses as the camera layer sees them: HRESULT-style negative values, so that no
// backend failure can be mistaken for one of the classified capture results -1..-3.
#pragma once

#include <cstdint>
#include <string>

using PlatformStatus = long;

inline constexpr PlatformStatus Hresult(uint32_t code) { return static_cast<int32_t>(code); }

inline constexpr PlatformStatus kStatusOk = 0;
inline constexpr PlatformStatus kStatusFail = Hresult(0x80004005u);
inline constexpr PlatformStatus kStatusAccessDenied = Hresult(0x80070005u);
inline constexpr PlatformStatus kStatusInvalidRequest = Hresult(0xC00D36B2u);
inline constexpr PlatformStatus kStatusDeviceInvalidated = Hresult(0xC00D3EA2u);
inline constexpr PlatformStatus kStatusHwStartFailed = Hresult(0xC00D3704u);
inline constexpr PlatformStatus kStatusDevicePreempted = Hresult(0xC00D3EA3u);
inline constexpr PlatformStatus kStatusNoMoreTypes = Hresult(0xC00D36B9u);
inline constexpr PlatformStatus kStatusWaitTimeout = Hresult(0x8000000Au);

// An operating-system error number carried as a status (the Win32 facility form).
inline constexpr PlatformStatus StatusFromErrno(int error) {
  return Hresult(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

// The three statuses that mean "the camera is taken or gone" when a request is refused.
inline constexpr bool IsBusyStatus(PlatformStatus status) {
  return status == kStatusAccessDenied || status == kStatusInvalidRequest || status == kStatusDeviceInvalidated;
}

// The statuses a running or starting stream reports when another application has taken the
// camera: its hardware would not start, or it was handed to that application.
inline constexpr bool IsTakenStatus(PlatformStatus status) {
  return status == kStatusHwStartFailed || status == kStatusDevicePreempted || status == kStatusAccessDenied;
}

// Text for a status in log lines.
std::string StatusMessage(PlatformStatus status);
