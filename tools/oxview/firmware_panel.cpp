/*
 * Runs firmware jobs off the UI thread. Start takes the open camera under the session lock, resets
 * progress and status, and posts the job to the panel's worker; the worker logs the outcome and
 * stores it in status_ under mutex_. Draw disables the buttons while a job runs and shows the
 * shared progress_ counter, which the SDK callbacks write, along with the last status.
 */
#include "firmware_panel.h"

#include <imgui.h>

namespace oxview {
namespace {

// Runs parallel to kFx3TargetNames; fx3Target_ indexes both arrays.
constexpr OX_FX3_FW_TARGET kFx3Targets[] = {OX_FX3_TARGET_RAM, OX_FX3_TARGET_I2C, OX_FX3_TARGET_SPI};
constexpr const char* kFx3TargetNames[] = {"RAM", "I2C EEPROM", "SPI flash"};

}  // namespace

void FirmwarePanel::Start(const std::string& what, std::function<int(const std::shared_ptr<OxCamera>&)> job) {
  progress_ = 0;
  {
    std::lock_guard lock(mutex_);
    status_ = what + "...";
  }
  // The camera is taken once, so the job keeps its own shared reference even if the session closes
  // or switches camera in the meantime.
  std::shared_ptr<OxCamera> camera;
  {
    auto lock = session_.Lock();
    camera = session_.Device().camera;
  }
  worker_.Post([this, what, camera, job = std::move(job)] {
    // A job result of 0 counts as success.
    const bool ok = job(camera) == 0;
    const std::string outcome = what + (ok ? " done" : " failed");
    log_.Add(outcome);
    std::lock_guard lock(mutex_);
    status_ = outcome;
  });
}

void FirmwarePanel::Draw() {
  bool hasCamera;
  bool orvix;
  {
    auto lock = session_.Lock();
    hasCamera = session_.Device().camera != nullptr;
    orvix = session_.Device().orvix;
  }
  const bool busy = Busy();
  ImGui::InputText("Image file", imagePath_, sizeof(imagePath_));
  // Camera jobs need an open orvix camera; the FX3 download below needs only an idle worker, since
  // it does not use the open camera.
  ImGui::BeginDisabled(busy || !hasCamera || !orvix);
  if (ImGui::Button("Check product")) {
    Start("product check", [this](const std::shared_ptr<OxCamera>& camera) {
      std::string product, colour;
      const int result = OxCheckProduct(camera, product, colour);
      if (result == 0) log_.Add("product " + product + ", colour " + colour);
      return result;
    });
  }
  ImGui::SameLine();
  if (ImGui::Button("Clean sensor firmware")) {
    Start("sensor firmware clean", [](const std::shared_ptr<OxCamera>& camera) { return OxCleanSensorFW(camera); });
  }
  ImGui::SameLine();
  if (ImGui::Button("Upgrade sensor firmware")) {
    const std::string path = imagePath_;
    Start("sensor firmware upgrade of " + path, [this, path](const std::shared_ptr<OxCamera>& camera) {
      // The SDK reports percent through this callback; the atomic lets Draw read it on the UI
      // thread.
      const int result = OxUpgradeSensorFW(camera, path, [this](int percent) { progress_ = percent; });
      session_.ReadDevice();  // the new versions and header
      return result;
    });
  }
  // The FX3 takes a download once it has left the camera's firmware for its boot loader.
  if (ImGui::Button("FX3 program mode")) {
    Start("switch to FX3 program mode", [](const std::shared_ptr<OxCamera>& camera) { return OxGotoFX3ProgramMode(camera); });
  }
  ImGui::EndDisabled();
  ImGui::BeginDisabled(busy);
  ImGui::Combo("FX3 target", &fx3Target_, kFx3TargetNames, IM_ARRAYSIZE(kFx3TargetNames));
  ImGui::SameLine();
  if (ImGui::Button("Download FX3 firmware")) {
    const std::string path = imagePath_;
    const OX_FX3_FW_TARGET target = kFx3Targets[fx3Target_];
    Start(std::string("FX3 download to ") + kFx3TargetNames[fx3Target_] + " of " + path,
          [this, path, target](const std::shared_ptr<OxCamera>&) {
            return OxUpgradeFX3FW(target, path, [this](int percent) { progress_ = percent; });
          });
  }
  ImGui::EndDisabled();
  ImGui::ProgressBar(static_cast<float>(progress_.load()) / 100.0f);
  std::lock_guard lock(mutex_);
  ImGui::TextUnformatted(status_.c_str());
}

}  // namespace oxview
