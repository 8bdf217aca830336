#include "uvc/uvc_controls.h"

#include <bit>
#include <stdexcept>

#include "camemu/uvc_protocol.h"

namespace camemu {

namespace {

using namespace uvc;

constexpr uint8_t kPu = kProcessingUnitId;
constexpr uint8_t kCt = kCameraTerminalId;
constexpr UvcField kNone{};
constexpr UvcField kBool{1, false, 0, 1, 1, 1};

constexpr UvcField U16(int64_t min, int64_t max, int64_t res, int64_t def) {
  return {2, false, min, max, res, def};
}
constexpr UvcField S16(int64_t min, int64_t max, int64_t res, int64_t def) {
  return {2, true, min, max, res, def};
}

// Ranges of a typical camera; hue in 1/100 degree, gamma x100, exposure in 100 us, pan and tilt
// in arc seconds, iris in f-stop x100.
constexpr UvcControlDef kDefs[] = {
    {"backlight_compensation", kPu, kPuBacklightCompensation, 1, {U16(0, 2, 1, 1), kNone}, false},
    {"brightness", kPu, kPuBrightness, 1, {S16(-64, 64, 1, 0), kNone}, false},
    {"contrast", kPu, kPuContrast, 1, {U16(0, 100, 1, 50), kNone}, false},
    {"gain", kPu, kPuGain, 1, {U16(0, 100, 1, 0), kNone}, false},
    {"power_line_frequency", kPu, kPuPowerLineFrequency, 1, {{1, false, 0, 2, 1, 1}, kNone}, false},
    {"hue", kPu, kPuHue, 1, {S16(-18000, 18000, 100, 0), kNone}, false},
    {"hue_auto", kPu, kPuHueAuto, 1, {{1, false, 0, 1, 1, 0}, kNone}, false},
    {"saturation", kPu, kPuSaturation, 1, {U16(0, 128, 1, 64), kNone}, false},
    {"sharpness", kPu, kPuSharpness, 1, {U16(0, 100, 1, 50), kNone}, false},
    {"gamma", kPu, kPuGamma, 1, {U16(100, 500, 1, 220), kNone}, false},
    {"white_balance_temperature", kPu, kPuWhiteBalanceTemperature, 1,
     {U16(2800, 6500, 10, 4600), kNone}, false},
    {"white_balance_temperature_auto", kPu, kPuWhiteBalanceTemperatureAuto, 1, {kBool, kNone},
     false},
    // res: supported modes; def: the power-on mode.
    {"ae_mode", kCt, kCtAeMode, 1,
     {{1, false, 0, 0, kAeManual | kAeAperturePriority, kAeAperturePriority}, kNone}, true},
    {"exposure_time_absolute", kCt, kCtExposureTimeAbsolute, 1,
     {{4, false, 1, 10000, 1, 333}, kNone}, false},
    {"focus_absolute", kCt, kCtFocusAbsolute, 1, {U16(0, 1023, 1, 0), kNone}, false},
    {"focus_auto", kCt, kCtFocusAuto, 1, {kBool, kNone}, false},
    {"iris_absolute", kCt, kCtIrisAbsolute, 1, {U16(100, 1600, 10, 200), kNone}, false},
    {"zoom_absolute", kCt, kCtZoomAbsolute, 1, {U16(100, 500, 1, 100), kNone}, false},
    {"pan_tilt_absolute", kCt, kCtPanTiltAbsolute, 2,
     {UvcField{4, true, -648000, 648000, 3600, 0}, UvcField{4, true, -648000, 648000, 3600, 0}},
     false},
    {"roll_absolute", kCt, kCtRollAbsolute, 1, {S16(-180, 180, 1, 0), kNone}, false},
};

// A manual control is disabled while its controller's value has one of these bits set; the
// controller's automatic mode then runs it. The emulated scene never changes, so the mode settles
// where the camera started: the control's default.
struct AutoRule {
  std::string_view control;
  std::string_view controller;
  int64_t disablingBits;
};
constexpr AutoRule kAutoRules[] = {
    {"white_balance_temperature", "white_balance_temperature_auto", 1},
    {"hue", "hue_auto", 1},
    {"focus_absolute", "focus_auto", 1},
    {"exposure_time_absolute", "ae_mode", kAeAuto | kAeAperturePriority},
    {"iris_absolute", "ae_mode", kAeAuto | kAeShutterPriority},
};

// Status packets the camera keeps for a host that has not read them yet.
constexpr size_t kMaxPendingChanges = 32;

// Each manual control has one automatic mode at most.
const AutoRule* RuleOf(const UvcControlDef& def) {
  for (const AutoRule& rule : kAutoRules) {
    if (rule.control == def.name) return &rule;
  }
  return nullptr;
}

bool IsController(const UvcControlDef& def) {
  for (const AutoRule& rule : kAutoRules) {
    if (rule.controller == def.name) return true;
  }
  return false;
}

size_t PayloadSize(const UvcControlDef& def) {
  size_t size = 0;
  for (int i = 0; i < def.fieldCount; ++i) size += def.fields[i].size;
  return size;
}

void PutLe(std::span<uint8_t> out, int64_t value) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int64_t GetLe(std::span<const uint8_t> in, bool isSigned) {
  uint64_t value = 0;
  for (size_t i = 0; i < in.size(); ++i) value |= uint64_t{in[i]} << (8 * i);
  int bits = static_cast<int>(in.size() * 8);
  if (isSigned && bits < 64 && (value >> (bits - 1)) & 1) value |= ~uint64_t{0} << bits;
  return static_cast<int64_t>(value);
}

// Writes one value per field, taken from `pick`.
template <typename Pick>
void PutFields(const UvcControlDef& def, std::span<uint8_t> data, Pick pick) {
  size_t offset = 0;
  for (int i = 0; i < def.fieldCount; ++i) {
    PutLe(data.subspan(offset, def.fields[i].size), pick(i));
    offset += def.fields[i].size;
  }
}

}  // namespace

std::span<const UvcControlDef> UvcControlDefs() { return kDefs; }

const UvcControlDef* FindUvcControl(std::string_view name) {
  for (const UvcControlDef& def : kDefs) {
    if (def.name == name) return &def;
  }
  return nullptr;
}

UvcControls::UvcControls(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const UvcControlDef* def = FindUvcControl(name);
    if (!def) throw std::runtime_error("unknown UVC control '" + name + "'");
    if (FindByName(name)) continue;
    controls_.push_back({def, {def->fields[0].def, def->fields[1].def}});
  }
}

UvcControls::Control* UvcControls::Find(uint8_t unit, uint8_t selector) {
  for (Control& c : controls_) {
    if (c.def->unit == unit && c.def->selector == selector) return &c;
  }
  return nullptr;
}

// Every control points into the table, so a name stands for its one entry there.
const UvcControls::Control* UvcControls::FindByName(std::string_view name) const {
  return FindByDef(FindUvcControl(name));
}

const UvcControls::Control* UvcControls::FindByDef(const UvcControlDef* def) const {
  for (const Control& c : controls_) {
    if (c.def == def) return &c;
  }
  return nullptr;
}

std::optional<int64_t> UvcControls::Current(std::string_view name, int field) const {
  return Current(FindUvcControl(name), field);
}
std::optional<int64_t> UvcControls::Current(const UvcControlDef* def, int field) const {
  const Control* control = def ? FindByDef(def) : nullptr;
  if (!control || field < 0 || field >= control->def->fieldCount) return std::nullopt;
  return control->cur[field];
}

const UvcControls::Control* UvcControls::ControllerOf(const Control& control) const {
  const AutoRule* rule = RuleOf(*control.def);
  return rule ? FindByName(rule->controller) : nullptr;
}

bool UvcControls::DisabledByAuto(const Control& control) const {
  const Control* controller = ControllerOf(control);
  return controller && (controller->cur[0] & RuleOf(*control.def)->disablingBits);
}

uint8_t UvcControls::Info(const Control& control) const {
  uint8_t info = kInfoGet | kInfoSet;
  if (ControllerOf(control)) info |= kInfoAutoUpdate;
  if (DisabledByAuto(control)) info |= kInfoDisabledByAuto;
  return info;
}

std::optional<ControlChange> UvcControls::TakeChange() {
  if (changes_.empty()) return std::nullopt;
  ControlChange change = std::move(changes_.front());
  changes_.pop_front();
  return change;
}

void UvcControls::Report(const Control& control, uint8_t attribute) {
  const UvcControlDef& def = *control.def;
  ControlChange change{def.unit, def.selector, attribute, {}};
  if (attribute == kChangeInfo) {
    change.value = {Info(control)};
  } else {
    change.value.resize(PayloadSize(def));
    PutFields(def, change.value, [&](int i) { return control.cur[i]; });
  }
  if (changes_.size() == kMaxPendingChanges) changes_.pop_front();
  changes_.push_back(std::move(change));
}

void UvcControls::AfterModeChange(const Control& controller,
                                  const std::vector<uint8_t>& infoBefore) {
  for (size_t i = 0; i < controls_.size(); ++i) {
    Control& control = controls_[i];
    if (ControllerOf(control) != &controller) continue;
    if (Info(control) != infoBefore[i]) Report(control, kChangeInfo);
    const std::array<int64_t, 2> settled = {control.def->fields[0].def, control.def->fields[1].def};
    if (DisabledByAuto(control) && control.cur != settled) {
      control.cur = settled;
      Report(control, kChangeValue);
    }
  }
}

Status UvcControls::Request(uint8_t request, uint8_t unit, uint8_t selector,
                            std::span<uint8_t> data) {
  lastError_ = Answer(request, unit, selector, data);
  return lastError_ == RequestError::None ? Status::Ok : Status::Stall;
}

RequestError UvcControls::Answer(uint8_t request, uint8_t unit, uint8_t selector,
                                 std::span<uint8_t> data) {
  Control* control = Find(unit, selector);
  if (!control) {
    return unit == kPu || unit == kCt ? RequestError::InvalidControl : RequestError::InvalidUnit;
  }
  const UvcControlDef& def = *control->def;
  if (request == kGetInfo) {
    if (data.size() != 1) return RequestError::InvalidRequest;
    data[0] = Info(*control);
    return RequestError::None;
  }
  if (request == kGetLen) {
    if (data.size() != 2) return RequestError::InvalidRequest;
    PutLe(data, static_cast<int64_t>(PayloadSize(def)));
    return RequestError::None;
  }
  if (data.size() != PayloadSize(def)) return RequestError::InvalidRequest;
  switch (request) {
    case kSetCur: {
      if (DisabledByAuto(*control)) return RequestError::WrongState;
      if (!IsController(def)) return SetCur(*control, data);
      std::vector<uint8_t> infoBefore;
      for (const Control& c : controls_) infoBefore.push_back(Info(c));
      const RequestError error = SetCur(*control, data);
      if (error == RequestError::None) AfterModeChange(*control, infoBefore);
      return error;
    }
    case kGetCur:
      PutFields(def, data, [&](int i) { return control->cur[i]; });
      return RequestError::None;
    case kGetMin:
      if (def.bitmap) return RequestError::InvalidRequest;
      PutFields(def, data, [&](int i) { return def.fields[i].min; });
      return RequestError::None;
    case kGetMax:
      if (def.bitmap) return RequestError::InvalidRequest;
      PutFields(def, data, [&](int i) { return def.fields[i].max; });
      return RequestError::None;
    case kGetRes:
      PutFields(def, data, [&](int i) { return def.fields[i].res; });
      return RequestError::None;
    case kGetDef:
      PutFields(def, data, [&](int i) { return def.fields[i].def; });
      return RequestError::None;
    default:
      return RequestError::InvalidRequest;
  }
}

RequestError UvcControls::SetCur(Control& control, std::span<const uint8_t> data) {
  const UvcControlDef& def = *control.def;
  std::array<int64_t, 2> values = control.cur;
  size_t offset = 0;
  for (int i = 0; i < def.fieldCount; ++i) {
    const UvcField& field = def.fields[i];
    values[i] = GetLe(data.subspan(offset, field.size), field.isSigned);
    offset += field.size;
    if (def.bitmap) {
      // Exactly one mode, and one the camera supports.
      if (!std::has_single_bit(static_cast<uint64_t>(values[i])) || !(values[i] & field.res)) {
        return RequestError::InvalidValue;
      }
    } else if (values[i] < field.min || values[i] > field.max) {
      return RequestError::OutOfRange;
    }
  }
  control.cur = values;
  return RequestError::None;
}

}  // namespace camemu
