// Firmware: program mode, cleaning, product check, and the two upgrades on worker threads.
#include "orvixsdk_plugin.h"
#include "upgrade_job.h"

namespace orvixsdk {

namespace {

// Builds the job on the platform thread and starts it; errors before the start are answered here.
template <class Build>
void StartUpgrade(const UpgradeKind& kind, MethodResult& result, Build&& build) {
  // The job is declared outside the try so that the catch can still reach a job whose result
  // `build` has already taken over.
  std::unique_ptr<UpgradeJob> job;
  try {
    job = build();
    // A null job means `build` already answered, as the sensor upgrade does when ResolveCamera
    // finds no camera for the handle.
    if (!job) return;  // answered by `build`
    // When the thread starts, StartUpgradeJob releases `job`. If starting throws, `job` still owns
    // the job, and its result is answered in the catch below.
    StartUpgradeJob(job);
  } catch (...) {
    // Once `build` has moved `result` into the job, the outer `result` is empty, so the answer
    // must go through the job. A throw from the argument checks comes before that move, so it
    // answers `result`. The null test covers a result that was moved away with no job to hold it.
    MethodResult& answer = job ? job->result : result;
    if (answer) AnswerUpgradeException(kind, *answer, std::current_exception());
  }
}

}  // namespace

// WithCamera resolves the camera from the call and answers with the given failure text and code
// when that fails. The SDK status is passed through to Dart as it stands.
void OrvixSDKPluginImpl::handleGotoFX3ProgramMode(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to goto FX3 program mode", kFailure,
             [&](const auto& camera) { AnswerPassThrough(*result, OxGotoFX3ProgramMode(camera)); });
}

void OrvixSDKPluginImpl::handleCleanSensorFW(const MethodCall& call, MethodResult result) {
  WithCamera(call, result, "Failed to clean sensor firmware", kFailure,
             [&](const auto& camera) { AnswerPassThrough(*result, OxCleanSensorFW(camera)); });
}

void OrvixSDKPluginImpl::handleCheckProduct(const MethodCall& call, MethodResult result) {
  const char* failure = "Failed to check product";
  WithCamera(call, result, failure, kFailure, [&](const auto& camera) {
    std::string productName;
    std::string colorType;
    // OxCheckProduct fills both strings through its reference parameters. The status goes to
    // AnswerChecked together with the map that holds them.
    const int status = OxCheckProduct(camera, productName, colorType);
    AnswerChecked(*result, status, failure,
                  EncodableValue(EncodableMap{{EncodableValue("product_name"), EncodableValue(productName)},
                                              {EncodableValue("color_type"), EncodableValue(colorType)}}));
  });
}

void OrvixSDKPluginImpl::handleUpgradeFX3FW(const MethodCall& call, MethodResult result) {
  // The lambda captures `call` and `result` by reference. That is sound only because StartUpgrade
  // calls `build` before it returns.
  StartUpgrade(kFX3Upgrade, result, [&] {
    const auto& list = ListArgument(call.arguments(), 2, "Arguments must be a list of 2 elements: [target, imgPath]");
    const auto target = static_cast<OX_FX3_FW_TARGET>(IntAt(list, 0));
    const std::string path = StringAt(list, 1);
    // `target` and `path` are captured by value because the upgrade runs later on a worker thread,
    // after `call` is gone.
    return std::unique_ptr<UpgradeJob>(new UpgradeJob{
        &kFX3Upgrade, channel, platform->runner(),
        [target, path](std::function<void(int)> progress) { return OxUpgradeFX3FW(target, path, std::move(progress)); },
        std::move(result)});
  });
}

void OrvixSDKPluginImpl::handleUpgradeSensorFW(const MethodCall& call, MethodResult result) {
  StartUpgrade(kSensorUpgrade, result, [&]() -> std::unique_ptr<UpgradeJob> {
    const auto& list = ListArgument(call.arguments(), 2, "Arguments must be a list of 2 elements: [handleId, imgPath]");
    const int handle = IntAt(list, 0);
    const std::string path = StringAt(list, 1);
    // On an unknown handle, ResolveCamera answers `result` itself. Returning null tells
    // StartUpgrade that nothing is left to answer.
    auto camera = ResolveCamera(handle, *result);
    if (!camera) return nullptr;
    return std::unique_ptr<UpgradeJob>(new UpgradeJob{
        &kSensorUpgrade, channel, platform->runner(),
        [camera, path](std::function<void(int)> progress) {
          // `camera` is held by the lambda's own copy, so the worker still has it after this
          // handler returns.
          return OxUpgradeSensorFW(camera, path, std::move(progress));
        },
        std::move(result)});
  });
}

}  // namespace orvixsdk
