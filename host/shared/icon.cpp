// The window's icon: a one-point perspective of a corridor, as the walk itself looks down one.

#include "host/shared/icon.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The drawing is kDesign units across, whatever the icon's size.
constexpr double kDesign = 32.0;
constexpr double kFarHalf = 5.0;   // half the side of the far end's square

uint32_t rgb(double r, double g, double b)
{
    auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v), 0, 255)); };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

double fraction(double v)
{
    return v - std::floor(v);
}

}   // namespace

std::vector<uint32_t> drawIcon(int size)
{
    const int n = std::max(size, 1);
    const double unit = kDesign / n;   // design units per pixel
    std::vector<uint32_t> pixels(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The pixel's centre, from the middle of the drawing.
            const double dx = (x + 0.5) * unit - kDesign / 2;
            const double dy = (y + 0.5) * unit - kDesign / 2;
            const double ax = std::abs(dx);
            const double ay = std::abs(dy);
            uint32_t colour = 0;
            if (ax < kFarHalf && ay < kFarHalf) {
                colour = rgb(250, 230, 160);   // the lit far end
            } else if (ay >= ax) {
                // Floor below and sky above, brighter towards the viewer.
                colour = dy > 0 ? rgb(40 + ay * 6, 70 + ay * 5, 40) : rgb(60, 90 + ay * 4, 150 + ay * 6);
            } else {
                // The walls: eight courses of bricks, each narrower towards the far end, the
                // joints of every other course half a brick along. The mortar is a share of a
                // course, and never thinner than a pixel.
                const double course = dy * 8 / ax;
                const double courseMortar = std::max(0.18, unit * 8 / ax);
                const bool bed = fraction(course + courseMortar / 2) < courseMortar;
                const double along = 48 / ax + (static_cast<long>(std::floor(course)) & 1) * 0.5;
                const double jointMortar = std::max(0.1, unit * 48 / (ax * ax));
                const bool joint = fraction(along + jointMortar / 2) < jointMortar;
                colour = bed || joint ? rgb(90, 80, 70) : rgb(110 + ax * 8, 40 + ax * 2, 30);
            }
            pixels[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)] = colour;
        }
    }
    return pixels;
}

}   // namespace host
