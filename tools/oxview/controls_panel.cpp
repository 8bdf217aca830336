// The controls tab: every UVC control and, for own cameras, every ISP property, max FPS and
// throughput. A change is sent when the slider is let go; the panel then shows what the camera
// read back.
#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "app.h"

namespace oxview {
namespace {

// Properties that pick one of a few modes: a combo of their values, not a slider.
bool IsMode(OX_ISP_IMAGE_PROPERTIES id) {
  // Only these properties get a combo, and DrawControls also requires their range to span fewer
  // than 16 values; every other property gets a slider.
  switch (id) {
    case OX_ISP_WHITE_BALANCE_MODE:
    case OX_ISP_EXPOSURE_MODE:
    case OX_ISP_SPECIAL_EFFECT:
    case OX_ISP_FLIP:
    case OX_ISP_FLICK:
    case OX_ISP_EHDR_MODE: return true;
    default: return false;
  }
}

std::string ModeName(OX_ISP_IMAGE_PROPERTIES id, int value) {
  static constexpr const char* kFlip[] = {"normal", "mirror", "flip", "mirror and flip"};
  // Flip values 0 to 3 carry a name after the number, so 2 gives "2 flip"; any other value or
  // property shows the number alone.
  if (id == OX_ISP_FLIP && value >= 0 && value < 4) return std::to_string(value) + " " + kFlip[value];
  return std::to_string(value);
}

// Clamping before the cast pins a long limit outside int's range to INT_MIN or INT_MAX instead of
// letting it change in the conversion.
int ToInt(long value) { return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)); }

// Shows the range of the item drawn just before as a tooltip while the mouse is over it.
void Range(long min, long max, long step, long def) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%ld .. %ld, step %ld, default %ld", min, max, step, def);
}

}  // namespace

void App::DrawControls() {
  auto lock = session_.Lock();
  DeviceState& device = session_.Device();
  if (!device.camera) {
    ImGui::TextDisabled("No camera open.");
    return;
  }
  // Every control is greyed out while a firmware job runs, so no setting is sent to a camera that
  // is being written.
  ImGui::BeginDisabled(firmware_.Busy());
  if (ImGui::CollapsingHeader("UVC controls", ImGuiTreeNodeFlags_DefaultOpen)) {
    bool any = false;
    for (UvcControl& c : device.uvc) {
      if (!c.present) continue;
      any = true;
      ImGui::PushID(c.name);
      ImGui::SetNextItemWidth(200);
      // The slider edits c.edit, not c.value, so dragging sends nothing; the value goes out once,
      // when the slider is released.
      ImGui::SliderInt(c.name, &c.edit, ToInt(c.min), ToInt(c.max));
      Range(c.min, c.max, c.step, c.def);
      if (ImGui::IsItemDeactivatedAfterEdit()) session_.SetUvc(c.id, c.edit, c.automatic);
      ImGui::SameLine();
      bool automatic = c.automatic;
      // Toggling auto resends the current value together with the new flag.
      if (ImGui::Checkbox("auto", &automatic)) session_.SetUvc(c.id, c.value, automatic);
      ImGui::PopID();
    }
    if (!any) ImGui::TextDisabled("The camera has none.");
  }
  if (device.orvix && ImGui::CollapsingHeader("ISP", ImGuiTreeNodeFlags_DefaultOpen)) {
    if (ImGui::Button("Restore defaults")) session_.SetIspDefaults();
    for (IspControl& c : device.isp) {
      if (!c.present) continue;
      ImGui::PushID(c.name);
      ImGui::SetNextItemWidth(200);
      // A mode property whose range spans 16 or more values falls back to a slider.
      if (IsMode(c.id) && c.max - c.min < 16) {
        if (ImGui::BeginCombo(c.name, ModeName(c.id, c.value).c_str())) {
          // A step of 0 or less is treated as 1, so the loop always advances.
          for (int v = c.min; v <= c.max; v += std::max(c.step, 1)) {
            if (ImGui::Selectable(ModeName(c.id, v).c_str(), v == c.value)) session_.SetIsp(c.id, v);
          }
          ImGui::EndCombo();
        }
      } else {
        ImGui::SliderInt(c.name, &c.edit, c.min, c.max);
        if (ImGui::IsItemDeactivatedAfterEdit()) session_.SetIsp(c.id, c.edit);
      }
      Range(c.min, c.max, c.step, c.def);
      if (c.flag == 1) {
        ImGui::SameLine();
        ImGui::TextDisabled("auto");
      }
      ImGui::PopID();
    }
    ImGui::Separator();
    if (device.maxFps >= 0) {
      ImGui::SetNextItemWidth(200);
      int fps = device.maxFps;
      // The value is sent only when Enter is pressed, after clamping to 0..255, so 300 becomes
      // 255.
      if (ImGui::InputInt("max FPS", &fps, 1, 5, ImGuiInputTextFlags_EnterReturnsTrue)) {
        session_.SetMaxFps(std::clamp(fps, 0, 255));
      }
    }
    if (device.throughput >= 0) {
      ImGui::SetNextItemWidth(200);
      int throughput = device.throughput;
      // The same as max FPS, but clamped to 0..65535.
      if (ImGui::InputInt("throughput", &throughput, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue)) {
        session_.SetThroughput(std::clamp(throughput, 0, 65535));
      }
    }
  }
  ImGui::EndDisabled();
}

}  // namespace oxview
