#include "platform/win/media_foundation_use.h"

#include <mfapi.h>

#include "common/logger.h"
#include "common/process_exit.h"
#include "platform/platform_status.h"

MediaFoundationUse::MediaFoundationUse() {
  // Media Foundation's threads and callbacks outlive any one call; its shutdown must not run
  // inside DllMain under the loader lock.
  orvix::KeepModuleLoaded();
  if (FAILED(CoIncrementMTAUsage(&apartment_))) apartment_ = nullptr;
  status_ = MFStartup(MF_VERSION, MFSTARTUP_FULL);
  if (FAILED(status_)) OX_ERROR("MFStartup failed: {}", StatusMessage(status_));
}

MediaFoundationUse::~MediaFoundationUse() {
  // At the end of the process Media Foundation's threads are gone: nothing is shut down.
  if (orvix::ProcessThreadsEnded()) return;
  if (SUCCEEDED(status_)) MFShutdown();
  if (apartment_) CoDecrementMTAUsage(apartment_);
}
