// The window's icon: a one-point perspective of a corridor, as the walk itself looks down one.

#include "host/shared/icon.h"

#include <algorithm>
#include <cstdlib>

namespace host {

namespace {

uint32_t rgb(int r, int g, int b)
{
    return 0xFF000000u | static_cast<uint32_t>(std::clamp(r, 0, 255) << 16) |
           static_cast<uint32_t>(std::clamp(g, 0, 255) << 8) | static_cast<uint32_t>(std::clamp(b, 0, 255));
}

}   // namespace

std::vector<uint32_t> drawIcon()
{
    constexpr int n = kIconSize;
    constexpr int c = n / 2;
    constexpr int farHalf = 5;   // half the side of the far end's square
    std::vector<uint32_t> pixels(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int dx = x - c;
            const int dy = y - c;
            uint32_t colour = 0;
            if (std::abs(dx) < farHalf && std::abs(dy) < farHalf) {
                colour = rgb(250, 230, 160);   // the lit far end
            } else if (std::abs(dy) > std::abs(dx) || (dy >= 0 && std::abs(dy) == std::abs(dx))) {
                // Floor below and sky above, darker towards the far end.
                const int depth = std::abs(dy);
                colour = dy > 0 ? rgb(40 + depth * 6, 70 + depth * 5, 40)
                                : rgb(60, 90 + depth * 4, 150 + depth * 6);
            } else {
                // The walls: bricks that shrink towards the far end, mortar between them.
                const int depth = std::abs(dx);
                const int row = (dy * 8) / std::max(depth, 1);
                const bool mortar =
                    ((dy * 8) % std::max(depth, 1) == 0) || ((depth + (row & 1) * 2) % 4 == 0);
                colour = mortar ? rgb(90, 80, 70) : rgb(110 + depth * 8, 40 + depth * 2, 30);
            }
            pixels[static_cast<size_t>(y) * n + static_cast<size_t>(x)] = colour;
        }
    }
    return pixels;
}

}   // namespace host
