// What the eight colour bars of the test pattern should hold, in the values any colour-bar
// generator produces: 100% bars in RGB and in BT.601 studio-range YUV.
#pragma once

#include <array>

namespace camemu::test {

struct BarColour {
  int r, g, b;
  int y, u, v;
};

inline constexpr std::array<BarColour, 8> kBars = {{
    {255, 255, 255, 235, 128, 128},  // white
    {255, 255, 0, 210, 16, 146},     // yellow
    {0, 255, 255, 170, 166, 16},     // cyan
    {0, 255, 0, 145, 54, 34},        // green
    {255, 0, 255, 106, 202, 222},    // magenta
    {255, 0, 0, 81, 90, 240},        // red
    {0, 0, 255, 41, 240, 110},       // blue
    {0, 0, 0, 16, 128, 128},         // black
}};

// Middle of bar `index` on a picture `width` wide: the bars share the width evenly.
inline int BarCentre(int width, int index) { return (2 * index + 1) * width / 16; }

}  // namespace camemu::test
