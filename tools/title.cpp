#include "tools/title.h"

#include <cmath>
#include <vector>

#include "tools/lettering.h"
#include "tools/noise.h"

namespace tools {

namespace {

constexpr Ramp kTitleSky{16, 64};     // night at the top down to the glow at the horizon
constexpr Ramp kTitleFloor{80, 64};   // dark brown up to the haze at the horizon
constexpr Ramp kTitleGilt{144, 64};
constexpr Ramp kTitleShadow{208, 16};
constexpr Ramp kTitleStar{224, 16};

constexpr int kHorizon = 132;

// An 8x8 ordered dither: one shade of spread, so the long gradients do not band.
uint8_t dithered(const Ramp& ramp, double t, int x, int y)
{
    // clang-format off
    static constexpr int kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
    };
    // clang-format on
    const double d = ((kBayer[y & 7][x & 7] + 0.5) / 64.0 - 0.5) / (ramp.count - 1);
    return ramp.shade(t + d);
}

bool covered(const Image& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.width && y < mask.height && mask.at(x, y) != 0;
}

// Height of the skyline of walls and towers above the horizon at each column.
std::vector<int> skyline()
{
    Random rng(0x5C1E);
    std::vector<int> height(kTitleWidth, 0);
    int x = 0;
    while (x < kTitleWidth) {
        const int width = rng.range(12, 34);
        const int h = rng.range(5, 24);
        const bool battlements = rng.unit() < 0.5;
        for (int i = 0; i < width && x + i < kTitleWidth; ++i) {
            height[static_cast<size_t>(x + i)] = h + (battlements && (i / 3) % 2 == 0 ? 3 : 0);
        }
        x += width;
    }
    return height;
}

}   // namespace

Palette titlePalette()
{
    Palette p{};
    fillTextColours(p);
    fillGradient(p, 16, 47, {6, 5, 28}, {44, 22, 78});
    fillGradient(p, 47, 66, {44, 22, 78}, {168, 64, 98});
    fillGradient(p, 66, 79, {168, 64, 98}, {252, 168, 84});
    fillGradient(p, 80, 111, {10, 6, 6}, {112, 56, 34});
    fillGradient(p, 111, 143, {112, 56, 34}, {246, 160, 92});
    fillGradient(p, 144, 175, {46, 18, 2}, {206, 132, 24});
    fillGradient(p, 175, 207, {206, 132, 24}, {255, 250, 214});
    fillGradient(p, 208, 223, {4, 2, 10}, {66, 34, 76});
    fillGradient(p, 224, 239, {80, 80, 116}, {255, 255, 255});
    fillGradient(p, 240, 255, {255, 190, 110}, {255, 244, 210});
    return p;
}

Image drawTitle()
{
    Image image(kTitleWidth, kTitleHeight);

    // The sky, with a glow where the sun has set.
    for (int y = 0; y < kHorizon; ++y) {
        for (int x = 0; x < kTitleWidth; ++x) {
            const double t = static_cast<double>(y) / kHorizon;
            const double gx = (x - 160.0) / 90.0;
            const double gy = (kHorizon - y) / 30.0;
            const double glow = 0.22 * std::exp(-(gx * gx + gy * gy));
            image.at(x, y) = dithered(kTitleSky, t * t * 0.85 + 0.15 * t + glow, x, y);
        }
    }
    Random stars(0x57A5);
    for (int i = 0; i < 90; ++i) {
        const int x = stars.range(0, kTitleWidth - 1);
        const int y = stars.range(0, 80);
        image.at(x, y) = kTitleStar.shade(stars.unit() * (1.0 - y / 100.0));
    }

    const std::vector<int> walls = skyline();
    for (int x = 0; x < kTitleWidth; ++x) {
        for (int y = kHorizon - walls[static_cast<size_t>(x)]; y < kHorizon; ++y) {
            image.at(x, y) = kTitleShadow.shade(0.10 + 0.20 * (kHorizon - y) / 30.0);
        }
    }

    // The floor: a checkerboard seen from eye height, four by four samples per pixel, fading
    // into the haze towards the horizon.
    for (int y = kHorizon; y < kTitleHeight; ++y) {
        for (int x = 0; x < kTitleWidth; ++x) {
            double light = 0.0;
            double fog = 0.0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double row = y + (sy + 0.5) / 4.0 - kHorizon;
                    const double z = 60.0 / row;
                    const double wx = (x + (sx + 0.5) / 4.0 - 160.0) * z / 40.0;
                    const bool bright =
                        (static_cast<int>(std::floor(wx)) + static_cast<int>(std::floor(z * 1.5))) % 2 != 0;
                    light += bright ? 1.0 : 0.0;
                    fog += std::exp(-z / 9.0);
                }
            }
            light /= 16.0;
            fog /= 16.0;
            const double shade = 0.18 + 0.30 * light;
            image.at(x, y) = dithered(kTitleFloor, 1.0 + (shade - 1.0) * fog, x, y);
        }
    }

    // The name: gilded block letters with a bevel, a dark rim and a shadow cast down and right.
    const LetterGrid grid{{7, 7, 7, 7, 7}, 8, 8};
    const Image word = wordMask("VELMORA", grid);
    const int left = (kTitleWidth - word.width) / 2;
    const int top = 38;
    for (int y = 0; y < kTitleHeight; ++y) {
        for (int x = 0; x < kTitleWidth; ++x) {
            const int wx = x - left;
            const int wy = y - top;
            if (covered(word, wx, wy)) {
                const double t = static_cast<double>(wy) / word.height;
                // Polished metal: bright above a dark line at the middle, as if it mirrored the horizon.
                double shade = t < 0.5 ? 0.95 - 0.75 * t : 0.30 + 0.9 * (t - 0.5);
                if (!covered(word, wx - 1, wy - 1) || !covered(word, wx - 2, wy - 2)) {
                    shade = 1.0;
                } else if (!covered(word, wx + 1, wy + 1) || !covered(word, wx + 2, wy + 2)) {
                    shade = 0.22;
                }
                image.at(x, y) = dithered(kTitleGilt, shade, x, y);
                continue;
            }
            bool rim = false;
            for (int dy = -2; dy <= 2 && !rim; ++dy) {
                for (int dx = -2; dx <= 2 && !rim; ++dx) {
                    rim = dx * dx + dy * dy <= 5 && covered(word, wx + dx, wy + dy);
                }
            }
            if (rim) {
                image.at(x, y) = kTitleShadow.first;
            } else if (covered(word, wx - 5, wy - 5)) {
                image.at(x, y) = kTitleShadow.shade(0.25);
            }
        }
    }

    // A rule under the name.
    for (int x = left; x < left + word.width; ++x) {
        const double t = 1.0 - std::abs(x - 160.0) / (word.width * 0.5);
        image.at(x, top + word.height + 10) = kTitleGilt.shade(0.4 + 0.6 * t);
    }
    return image;
}

}   // namespace tools
