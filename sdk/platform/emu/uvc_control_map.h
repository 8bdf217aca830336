// Where each standard control property lives among a UVC camera's controls.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/uvc_separate_mode_control.h"

struct UvcControlSpec {
  enum class Unit { Native, Exposure, Degrees };

  uint8_t unitId;
  uint8_t selector;
  uint8_t length;      // bytes of the whole control
  uint8_t offset;      // where the property's field starts (pan and tilt share one control)
  uint8_t fieldBytes;  // bytes of the field
  bool isSigned;
  AutoKind autoKind;
  uint8_t autoSelector;  // the AE mode control for AutoKind::Exposure
  Unit unit;
};

// The control behind a property number of a property set; empty when UVC has none.
std::optional<UvcControlSpec> FindUvcControl(PropertySet set, long property);

// Reads a little-endian field of a control's bytes / writes one.
long DecodeField(const uint8_t* data, const UvcControlSpec& spec);
void EncodeField(uint8_t* data, const UvcControlSpec& spec, long value);
// Whether a value survives EncodeField unchanged: a field of 2 bytes cannot carry 65541.
bool FitsField(const UvcControlSpec& spec, long value);

// API value <-> UVC value of a field.
long ToUvcUnits(const UvcControlSpec& spec, long value);
long FromUvcUnits(const UvcControlSpec& spec, long value);
