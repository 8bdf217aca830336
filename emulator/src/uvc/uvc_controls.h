// The standard UVC 1.1 controls of the processing unit and the camera terminal: sizes,
// signedness and ranges, the current values, and the rule that a manual control cannot be set
// while its automatic mode is on (the request stalls, as on most real cameras; GET_INFO then
// reports the control as disabled by its automatic mode). The controls an automatic mode runs
// are auto-update controls: when their mode comes on, the camera moves them itself and reports
// that, and every change of their GET_INFO, as control changes for its status endpoint.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "camemu/camera.h"
#include "camemu/status.h"

namespace camemu {

struct UvcField {
  uint8_t size;  // bytes on the wire, little-endian
  bool isSigned;
  int64_t min, max, res, def;
};

struct UvcControlDef {
  std::string_view name;  // the name configurations use
  uint8_t unit;
  uint8_t selector;
  uint8_t fieldCount;  // pan/tilt carries two values
  UvcField fields[2];
  bool bitmap;  // AE mode: GET_RES answers the supported modes, GET_MIN/GET_MAX stall
};

std::span<const UvcControlDef> UvcControlDefs();
const UvcControlDef* FindUvcControl(std::string_view name);

class UvcControls {
 public:
  // The controls the camera has; throws std::runtime_error for a name not in the table.
  explicit UvcControls(const std::vector<std::string>& names);

  // Stall for what the camera refuses; LastError() then says why, as the camera's request error
  // code control would.
  Status Request(uint8_t request, uint8_t unit, uint8_t selector, std::span<uint8_t> data);
  uvc::RequestError LastError() const { return lastError_; }
  // The current value of one field of a control the camera has, for the picture it takes.
  std::optional<int64_t> Current(std::string_view name, int field = 0) const;
  // The same by the control's table entry (FindUvcControl), without comparing names: for
  // lookups made every frame.
  std::optional<int64_t> Current(const UvcControlDef* def, int field = 0) const;
  // The oldest change not yet taken. A host that never reads them loses the oldest first.
  std::optional<ControlChange> TakeChange();

 private:
  struct Control {
    const UvcControlDef* def;
    std::array<int64_t, 2> cur;
  };

  uvc::RequestError Answer(uint8_t request, uint8_t unit, uint8_t selector, std::span<uint8_t> data);
  Control* Find(uint8_t unit, uint8_t selector);
  const Control* FindByName(std::string_view name) const;
  const Control* FindByDef(const UvcControlDef* def) const;
  // The control whose automatic mode runs `control`; null for a control no mode runs.
  const Control* ControllerOf(const Control& control) const;
  bool DisabledByAuto(const Control& control) const;
  uint8_t Info(const Control& control) const;
  static uvc::RequestError SetCur(Control& control, std::span<const uint8_t> data);
  // What the automatic modes do after `controller` was set: each control they now run settles.
  void AfterModeChange(const Control& controller, const std::vector<uint8_t>& infoBefore);
  void Report(const Control& control, uint8_t attribute);

  std::vector<Control> controls_;
  std::deque<ControlChange> changes_;
  uvc::RequestError lastError_ = uvc::RequestError::None;
};

}  // namespace camemu
