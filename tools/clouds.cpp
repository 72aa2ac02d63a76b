#include "tools/clouds.h"

#include <cmath>

#include "tools/noise.h"
#include "tools/palette.h"

namespace tools {

Image drawClouds()
{
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Image image(kCloudSize, kCloudSize);
    for (int y = 0; y < kCloudSize; ++y) {
        for (int x = 0; x < kCloudSize; ++x) {
            const double u = static_cast<double>(x) / kCloudSize;
            const double v = static_cast<double>(y) / kCloudSize;
            // Every octave has a whole number of lattice cells on the picture, so it wraps at 256.
            // The shapes are pulled about by a second noise, so the clouds stretch and curl.
            const double warpX = tileNoise(u, v, 4, 4, 3, 0xC10F) - 0.5;
            const double warpY = tileNoise(u, v, 4, 4, 3, 0xC110) - 0.5;
            const double density = tileNoise(u + 0.25 * warpX, v + 0.25 * warpY, 6, 6, 6, 0xC10D);
            const double haze = tileNoise(u, v, 2, 2, 2, 0xC10E);
            const double cover = std::pow(smoothStep(0.44, 0.68, density), 0.8);
            // Clear sky between the clouds, a little deeper in places; cloud tops are whitest
            // where they are thickest.
            const double sky = kPlainSkyColour - 6.0 * (1.0 - haze);
            const double white = kSkyRamp.last() - 5.0 * (1.0 - smoothStep(0.55, 0.85, density));
            const double index = sky + (white - sky) * cover + (kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
            const double clamped =
                std::min<double>(kSkyRamp.last(), std::max<double>(kSkyRamp.first, std::round(index)));
            image.at(x, y) = static_cast<uint8_t>(clamped);
        }
    }
    return image;
}

}   // namespace tools
