#include "platform/uvc_separate_mode_control.h"

namespace {

// For exposure only full automatic and aperture priority choose the time themselves.
bool ChoosesTheValue(AutoMode mode) { return mode == AutoMode::Automatic || mode == AutoMode::AperturePriority; }

}  // namespace

PlatformStatus UVCSeparateModeControl::GetProperty(PropertySet set, long property, long& value, long& flags) {
  const auto kind = FindControl(set, property);
  if (!kind) return kStatusFail;
  if (const PlatformStatus status = ReadValue(set, property, value)) return status;
  flags = kControlFlagsManual;
  AutoMode mode = AutoMode::Manual;
  if (*kind != AutoKind::None && ReadMode(set, property, mode) == kStatusOk && ChoosesTheValue(mode)) {
    flags = kControlFlagsAuto;
  }
  return kStatusOk;
}

PlatformStatus UVCSeparateModeControl::SetProperty(PropertySet set, long property, long value, long flags) {
  const auto kind = FindControl(set, property);
  if (!kind) return kStatusFail;
  const bool automatic = (flags & kControlFlagsAuto) != 0;
  if (*kind == AutoKind::None) {
    if (automatic) return kStatusFail;  // no automatic mode for this control
  } else if (automatic || HasModeControl(set, property)) {
    // A camera without the automatic mode can still take a manual value. UVC cameras usually offer
    // aperture priority (the exposure time chosen by the camera) rather than full automatic.
    AutoMode mode = AutoMode::Manual;
    if (automatic) {
      mode = *kind == AutoKind::Exposure && OffersAperturePriority(set, property) ? AutoMode::AperturePriority
                                                                                   : AutoMode::Automatic;
    }
    if (const PlatformStatus status = WriteMode(set, property, mode)) return status;
    if (automatic) return kStatusOk;  // the device now chooses the value itself
  }
  return WriteValue(set, property, value);
}

PlatformStatus UVCSeparateModeControl::GetRange(PropertySet set, long property, long& min, long& max,
                                                long& step, long& def, long& caps) {
  const auto kind = FindControl(set, property);
  if (!kind) return kStatusFail;
  if (const PlatformStatus status = ReadRange(set, property, min, max, step, def)) return status;
  caps = kControlFlagsManual;
  if (*kind != AutoKind::None && HasModeControl(set, property)) caps |= kControlFlagsAuto;
  return kStatusOk;
}
