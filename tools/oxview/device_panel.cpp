// The device tab: firmware versions, identity, the bootdata header and the on-camera profile;
// loading a profile file and activating it.
#include <imgui.h>

#include "app.h"

namespace oxview {
namespace {

// Draws two columns, key and value, one row per field; when the table cannot begin, nothing is
// drawn and EndTable is skipped, as ImGui requires.
void Table(const char* id, const Fields& fields) {
  if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) return;
  for (const auto& [key, value] : fields) {
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(key.c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(value.c_str());
  }
  ImGui::EndTable();
}

}  // namespace

void App::DrawDevice() {
  auto lock = session_.Lock();
  const DeviceState& device = session_.Device();
  if (!device.camera) {
    ImGui::TextDisabled("No camera open.");
    return;
  }
  if (ImGui::Button("Read again")) session_.ReadDevice();
  Table("identity", device.identity);
  // The header section appears only when the device read produced header fields.
  if (!device.header.empty() && ImGui::CollapsingHeader("Bootdata header", ImGuiTreeNodeFlags_DefaultOpen)) {
    Table("header", device.header);
  }
  // Profiles are offered only for orvix cameras; for other cameras the tab ends after the identity
  // tables.
  if (!device.orvix) return;
  if (ImGui::CollapsingHeader("On-camera profile")) {
    ImGui::BeginChild("profile", ImVec2(0, 160), true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::TextUnformatted(device.profile.empty() ? "(none)" : device.profile.c_str());
    ImGui::EndChild();
  }
  ImGui::Separator();
  ImGui::InputText("Profile file", profilePath_, sizeof(profilePath_));
  if (ImGui::Button("Load")) {
    // The path is copied so the job keeps it even after the input buffer changes.
    const std::string path = profilePath_;
    // The job returns a line that describes its outcome.
    session_.Run([path](const std::shared_ptr<OxCamera>& camera) {
      return OxLoadProfileConfig(camera, path) == 0 ? "loaded the profile " + path : "loading the profile " + path + " failed";
    });
  }
  ImGui::SameLine();
  if (ImGui::Button("Activate streaming")) {
    session_.Run([](const std::shared_ptr<OxCamera>& camera) {
      return std::string(OxActivateProfileStreaming(camera) == 0 ? "the profile's format is selected"
                                                                 : "activating the profile's format failed");
    });
  }
  ImGui::SameLine();
  if (ImGui::Button("Activate image processing")) {
    session_.Run([this](const std::shared_ptr<OxCamera>& camera) {
      const bool ok = OxActivateProfileImageProcessing(camera) == 0;
      // Controls are reread after the write, whether or not activation succeeded, so the Controls
      // tab shows what the camera now holds.
      session_.RefreshControls();
      return std::string(ok ? "the profile's controls are written" : "writing the profile's controls failed");
    });
  }
}

}  // namespace oxview
