// What the camera's image controls do to the picture the sensor sees: a colour pipeline (exposure
// and gain, white balance, gamma, contrast, brightness, saturation) applied to each colour of the
// test pattern, and a view (digital zoom around a centre, flip and mirror) applied to its
// geometry. The defaults leave the pattern exactly as drawn.
#pragma once

#include "frames/frame_layout.h"

namespace camemu::frames {

struct ImageControls {
  // Exposure time x gain relative to the exposure the scene is lit for (1 under automatic
  // exposure, which keeps the picture there).
  double level = 1.0;
  // Colour temperature the white balance assumes; 0: automatic, the picture stays neutral. The
  // scene is lit at kSceneKelvin: a lower setting turns it blue, a higher one orange.
  double whiteBalanceKelvin = 0.0;
  double gamma = 2.2;       // the display gamma the output is encoded for
  double contrast = 1.0;    // slope around mid grey; 0 leaves flat grey
  double brightness = 0.0;  // -1..1 of half the full scale, added
  double saturation = 1.0;  // 0 grey, 1 as the scene is
  double zoom = 1.0;        // 1..8
  double centreX = 0.5;     // centre of the zoomed view, as fractions of the scene
  double centreY = 0.5;
  bool mirror = false;  // left and right swapped
  bool flip = false;    // upside down

  static constexpr double kSceneKelvin = 5000.0;

  bool operator==(const ImageControls&) const = default;

  Rgb Apply(Rgb scene) const;
  // Where a rectangle of the scene lands in a picture of that size: zoomed, mirrored and flipped,
  // on even coordinates (the caller's fill clips it to the picture).
  Rect Place(Rect scene, int width, int height) const;
};

}  // namespace camemu::frames
