// The image controls as each kind of camera holds them: AP1302 registers (PAXI), the
// micro-controller's feature registers (PAXS), the standard UVC controls (plain UVC cameras).
// Read from the device's own state each frame, so whatever path changed a value (a control
// request, a register write, a profile loaded at power-up) shows in the picture.
#pragma once

#include "frames/image_controls.h"

namespace camemu {

class Ap1302;
class PaxsMcu;
class UvcControls;

namespace frames {

// The exposure a scene is lit for: one frame period at 30 frames a second, at gain 1.
inline constexpr double kNominalExposureUs = 33333.0;

ImageControls Ap1302ImageControls(const Ap1302& isp);
ImageControls PaxsMcuImageControls(const PaxsMcu& mcu);
ImageControls UvcImageControls(const UvcControls& controls);

}  // namespace frames
}  // namespace camemu
