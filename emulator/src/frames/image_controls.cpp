#include "frames/image_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace camemu::frames {
namespace {

constexpr double kSceneGamma = 2.2;  // the pattern's colours are encoded for this gamma
constexpr double kWhiteBalanceStrength = 0.7;

int Even(long value) { return static_cast<int>(value & ~1L); }

double Clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// One axis of the view: the zoom window stays inside the scene, then the axis may be reversed.
std::pair<int, int> PlaceAxis(int position, int size, int extent, double zoom, double centre, bool reverse) {
  zoom = std::clamp(zoom, 1.0, 8.0);
  const double window = extent / zoom;
  const double first = std::clamp(Clamp01(centre) * extent - window / 2, 0.0, extent - window);
  double a = (position - first) * zoom;
  double b = (position + size - first) * zoom;
  if (reverse) {
    a = extent - a;
    b = extent - b;
    std::swap(a, b);
  }
  const int begin = Even(std::lround(a));
  return {begin, Even(std::lround(b)) - begin};
}

}  // namespace

Rgb ImageControls::Apply(Rgb scene) const {
  // Sensor and white balance work on linear light; the sensor clips at full scale.
  double red = 1.0, blue = 1.0;
  if (whiteBalanceKelvin > 0) {
    red = std::pow(whiteBalanceKelvin / kSceneKelvin, kWhiteBalanceStrength);
    blue = 1.0 / red;
  }
  const double gains[3] = {level * red, level, level * blue};
  const uint8_t in[3] = {scene.r, scene.g, scene.b};
  const double encode = 1.0 / std::max(gamma, 0.1);
  double out[3];
  for (int i = 0; i < 3; ++i) {
    const double linear = Clamp01(std::pow(in[i] / 255.0, kSceneGamma) * gains[i]);
    const double encoded = 255.0 * std::pow(linear, encode);
    out[i] = 128.0 + (encoded - 128.0) * std::max(contrast, 0.0) + brightness * 128.0;
  }
  const double luma = 0.299 * out[0] + 0.587 * out[1] + 0.114 * out[2];
  const double chroma = std::max(saturation, 0.0);
  for (double& c : out) c = luma + (c - luma) * chroma;
  return {ToByte(out[0]), ToByte(out[1]), ToByte(out[2])};
}

Rect ImageControls::Place(Rect scene, int width, int height) const {
  const auto [x, w] = PlaceAxis(scene.x, scene.width, width, zoom, centreX, mirror);
  const auto [y, h] = PlaceAxis(scene.y, scene.height, height, zoom, centreY, flip);
  return {x, y, w, h};
}

}  // namespace camemu::frames
