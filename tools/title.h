#pragma once
// The title picture shown in the BIOS 320x200 mode while the program loads: the name in large
// gilded block letters over a dusk sky, a skyline of walls and a checkered floor running to the
// horizon. It carries a palette of its own.

#include "tools/image.h"
#include "tools/palette.h"

namespace tools {

inline constexpr int kTitleWidth = 320;
inline constexpr int kTitleHeight = 200;

Palette titlePalette();
Image drawTitle();

}   // namespace tools
