/*
 * Maps RGBA pixels to palette indices by searching the allowed entries for the smallest Oklab
 * distance. mapToPalette builds one NearestColour per picture, which converts the palette once,
 * then walks the pixels left to right and top to bottom, shifting the wanted colour by the chosen
 * dither before each search. Diffusion alone carries state between pixels, in two row buffers
 * swapped after each row, so its result depends on that scan order. The cost is pixels times 253
 * entries.
 */
#include "tools/texture_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tools {

namespace {

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// Undoes the sRGB transfer curve for one component of 0 to 255, fractions included, since
// dithering asks for colours between whole steps; 128 gives about 0.216.
double linearLight(double srgb)
{
    const double c = srgb / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Björn Ottosson's Oklab, from linear sRGB.
Lab oklab(double r, double g, double b)
{
    const double lr = linearLight(r);
    const double lg = linearLight(g);
    const double lb = linearLight(b);
    const double l = std::cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
    const double m = std::cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
    const double s = std::cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Converts the paintable entries once, so that a search is a plain walk over finished Oklab
// values. The palette is held by reference and must outlive the object.
class NearestColour {
public:
    explicit NearestColour(const Palette& palette) : palette_(palette)
    {
        for (int i = 0; i < 256; ++i) {
            const auto index = static_cast<uint8_t>(i);
            if (isPaintable(index)) {
                const Rgb& c = palette[index];
                entries_.push_back({index, oklab(c.r, c.g, c.b)});
            }
        }
    }

    // The lowest of the nearest entries, so that equal colours always give the same index.
    uint8_t find(double r, double g, double b) const
    {
        // Dithering can push a component past either end: 250 plus the ordered pattern's largest
        // offset, 7.875, is 257.875 and counts as 255.
        const Lab want =
            oklab(std::clamp(r, 0.0, 255.0), std::clamp(g, 0.0, 255.0), std::clamp(b, 0.0, 255.0));
        double best = std::numeric_limits<double>::infinity();
        uint8_t index = entries_.front().index;
        for (const Entry& e : entries_) {
            const double dl = e.lab.l - want.l;
            const double da = e.lab.a - want.a;
            const double db = e.lab.b - want.b;
            const double d = dl * dl + da * da + db * db;
            // Entries stand in rising index order, so the strict comparison keeps the lower index
            // on a tie.
            if (d < best) {
                best = d;
                index = e.index;
            }
        }
        return index;
    }

    const Rgb& colour(uint8_t index) const { return palette_[index]; }

private:
    struct Entry {
        uint8_t index = 0;
        Lab lab;
    };
    const Palette& palette_;
    std::vector<Entry> entries_;
};

// The classic recursive 8x8 threshold order.
// clang-format off
constexpr std::array<std::array<uint8_t, 8>, 8> kBayer = {{
    { 0, 32,  8, 40,  2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44,  4, 36, 14, 46,  6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    { 3, 35, 11, 43,  1, 33,  9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47,  7, 39, 13, 45,  5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};
// clang-format on

// The ordered pattern's reach in each component: about the step between neighbouring shades of
// one of the palette's ramps, so that it blends shades without drifting into other materials.
constexpr double kOrderedSpread = 16.0;

}   // namespace

bool isPaintable(uint8_t index)
{
    return index != kSeeThrough && index != kPlainFloorColour && index != kPlainSkyColour;
}

Image mapToPalette(int width, int height, std::span<const uint8_t> rgba, const Palette& palette,
                   const ImportOptions& options)
{
    Image image(width, height);
    // The loop below indexes rgba without further checks, so four bytes a pixel are required here.
    if (rgba.size() != image.pixels.size() * 4) {
        throw std::invalid_argument("picture data do not match its size");
    }
    const NearestColour nearest(palette);
    // Diffusion carries the error of a row to the next: two rows of three components.
    const size_t rowFloats = static_cast<size_t>(width + 2) * 3;
    // A spare pixel at each end lets x - 1 and x + 1 be written without edge tests: pixel x starts
    // at (x + 1) * 3, and error that lands in a spare is dropped.
    std::vector<double> thisRow(rowFloats, 0.0);
    std::vector<double> nextRow(rowFloats, 0.0);
    for (int y = 0; y < height; ++y) {
        // After the swap this buffer still holds the finished row's errors, which must not count
        // twice.
        std::fill(nextRow.begin(), nextRow.end(), 0.0);
        for (int x = 0; x < width; ++x) {
            const size_t at =
                (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            const Rgb pixel{rgba[at], rgba[at + 1], rgba[at + 2]};
            if (rgba[at + 3] == 0 || (options.clearColour && pixel == *options.clearColour)) {
                image.at(x, y) = kSeeThrough;
                continue;   // a clear pixel neither takes nor passes on any error
            }
            double want[3] = {static_cast<double>(pixel.r), static_cast<double>(pixel.g),
                              static_cast<double>(pixel.b)};
            double* error = &thisRow[static_cast<size_t>(x + 1) * 3];
            if (options.dither == Dither::Ordered) {
                // Thresholds 0 and 63 give -7.875 and +7.875, and the whole pattern averages to
                // zero.
                const double offset = ((kBayer[y & 7][x & 7] + 0.5) / 64.0 - 0.5) * kOrderedSpread;
                for (double& c : want) {
                    c += offset;
                }
            } else if (options.dither == Dither::Diffusion) {
                for (int c = 0; c < 3; ++c) {
                    want[c] += error[c];
                }
            }
            const uint8_t index = nearest.find(want[0], want[1], want[2]);
            image.at(x, y) = index;
            if (options.dither == Dither::Diffusion) {
                const Rgb& got = nearest.colour(index);
                // The error is measured from the clamped colour; otherwise a want of 270 met by
                // 255 would pass on 15 that no entry could make good.
                const double left[3] = {std::clamp(want[0], 0.0, 255.0) - got.r,
                                        std::clamp(want[1], 0.0, 255.0) - got.g,
                                        std::clamp(want[2], 0.0, 255.0) - got.b};
                double* below = &nextRow[static_cast<size_t>(x + 1) * 3];
                for (int c = 0; c < 3; ++c) {
                    // The weights add up to 16/16, so the whole error moves on: 16 gives 7 to the
                    // right, then 3, 5 and 1 to the row below.
                    error[3 + c] += left[c] * 7.0 / 16.0;
                    below[c - 3] += left[c] * 3.0 / 16.0;
                    below[c] += left[c] * 5.0 / 16.0;
                    below[3 + c] += left[c] * 1.0 / 16.0;
                }
            }
        }
        std::swap(thisRow, nextRow);
    }
    return image;
}

}   // namespace tools
