/*
 * Runs a firmware upgrade on a detached worker thread that owns the job. The SDK call gets a
 * progress callback that logs each percentage and, when a channel is set, posts it to the platform
 * thread as an "onProgressUpdate" call. The job's result is then answered with true exactly when
 * the SDK returned 0. An exception becomes an "ORVIXSDK_ERROR" answer that names the SDK function.
 */
#include "upgrade_job.h"

#include <thread>

#include "plugin_log.h"

namespace orvixsdk {

const UpgradeKind kFX3Upgrade{"fx3_upgrade_progress", "[ORVIXSDK] FX3 upgrade progress: ", "OxUpgradeFX3FW"};
const UpgradeKind kSensorUpgrade{"sensor_upgrade_progress", "[ORVIXSDK] Sensor upgrade progress: ", "OxUpgradeSensorFW"};

void AnswerUpgradeException(const UpgradeKind& kind, Result& result, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    result.Error("ORVIXSDK_ERROR", std::string("Exception in ") + kind.sdkFunction + ": " + e.what());
  } catch (...) {
    result.Error("ORVIXSDK_ERROR", std::string("Unknown exception in ") + kind.sdkFunction);
  }
}

void RunUpgradeJob(UpgradeJob& job) {
  const UpgradeKind& kind = *job.kind;
  // `kind` is captured by reference, which is sound because both kinds are global constants. The
  // channel and the runner are copied into the callback.
  auto progress = [&kind, channel = job.channel, platform = job.platform](int percent) {
    if (channel) {
      // The channel is only used from the platform thread, so each event is posted there instead
      // of being sent from the worker.
      platform.Post([channel, type = kind.progressType, percent] {
        channel->InvokeMethod("onProgressUpdate", std::make_unique<EncodableValue>(EncodableMap{
                                                      {EncodableValue("type"), EncodableValue(type)},
                                                      {EncodableValue("progress"), EncodableValue(percent)},
                                                  }));
      });
    }
    PluginLog()->debug("{}{}%", kind.progressPrefix, percent);
  };
  try {
    job.result->Success(EncodableValue(job.upgrade(progress) == 0));
  } catch (...) {
    AnswerUpgradeException(kind, *job.result, std::current_exception());
  }
}

void StartUpgradeJob(std::unique_ptr<UpgradeJob>& job) {
  // The raw pointer is taken first. Ownership moves to the thread only after `std::thread` has
  // constructed, so a failed start leaves the caller's unique_ptr holding the job.
  UpgradeJob* running = job.get();
  std::thread worker([running] {
    std::unique_ptr<UpgradeJob> owned(running);
    RunUpgradeJob(*owned);
  });
  job.release();
  worker.detach();
}

}  // namespace orvixsdk
