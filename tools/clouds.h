#pragma once
// The sky: a 256x256 cloud picture that repeats in both directions without a seam, in the
// sky-blue-to-white ramp of the game palette.

#include "tools/image.h"

namespace tools {

inline constexpr int kCloudSize = 256;

Image drawClouds();

}   // namespace tools
