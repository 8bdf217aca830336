// One holder's use of Media Foundation: MFStartup when it begins and MFShutdown when it ends, as
// the two must pair. Meanwhile the process's multithreaded apartment is kept alive
// (CoIncrementMTAUsage, Windows 8 and later), so that Media Foundation's objects can be used from
// any thread that has not joined COM itself, and no caller's thread changes apartment.
#pragma once

#include <windows.h>
#include <objbase.h>

class MediaFoundationUse {
 public:
  MediaFoundationUse();
  ~MediaFoundationUse();
  MediaFoundationUse(const MediaFoundationUse&) = delete;
  MediaFoundationUse& operator=(const MediaFoundationUse&) = delete;

  // The start-up's status: S_OK when Media Foundation can be used.
  HRESULT Status() const { return status_; }

 private:
  CO_MTA_USAGE_COOKIE apartment_ = nullptr;
  HRESULT status_;
};
