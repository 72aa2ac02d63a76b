/*
 * Paints the textures by arithmetic alone. Each draw function decides which part of its pattern
 * covers a texel and records material, albedo and relief in a Surface; light() then turns the
 * finished surface into palette indices, since shading a texel needs its neighbours' relief.
 * Texels left unset stay holes and come out as colour 0. The seeds of the random generators and of
 * the noise are fixed in the code, so the order of the rng calls is part of the picture.
 * drawTexture() picks the draw function by number and afterwards moves the one reserved shade
 * aside.
 */
#include "tools/textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lettering.h"
#include "tools/noise.h"
#include "tools/palette.h"

namespace tools {

namespace {

// Must stay clear of real material numbers, which index a texture's ramp list; the longest list
// here has three ramps.
constexpr uint8_t kHole = 255;   // material of a texel the ray sees through
constexpr double kPi = std::numbers::pi;

// A texture before it is lit: per texel the material (an index into the texture's ramps, or
// kHole), the brightness of the material there (albedo, 0..1 along its ramp) and the relief
// (height above the wall plane, in texels) that the light picks out.
struct Surface {
    // Every texel starts as a hole, so a draw function sets the solid ones and simply skips the
    // gaps.
    Surface(int width, int height)
        : width(width),
          height(height),
          material(static_cast<size_t>(width * height), kHole),
          albedo(static_cast<size_t>(width * height), 0.0),
          relief(static_cast<size_t>(width * height), 0.0)
    { }

    size_t index(int x, int y) const { return static_cast<size_t>(y * width + x); }

    // Coordinates are not checked, and all three arrays are written together so that a texel's
    // values stay in step.
    void set(int x, int y, uint8_t m, double a, double h)
    {
        const size_t i = index(x, y);
        material[i] = m;
        albedo[i] = a;
        relief[i] = h;
    }

    int width = 0;
    int height = 0;
    std::vector<uint8_t> material;
    std::vector<double> albedo;
    std::vector<double> relief;
};

// The remainder of a negative number is negative in C++, so it is lifted by n: -1 in 64 becomes
// -1, then 63.
int wrapIndex(int v, int n)
{
    const int r = v % n;
    return r < 0 ? r + n : r;
}

// Lights the relief from the upper left and quantises each texel into its material's ramp,
// with an ordered dither of one shade so that gentle gradients do not band. Slopes wrap across
// the left and right edges, since faces stand side by side; top and bottom wrap only for a
// texture that is also tiled vertically.
Image light(const Surface& s, std::span<const Ramp> ramps, bool wrapVertically)
{
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The direction towards the light, with x to the right and y down, so both negative signs mean
    // upper left. Its length is close to 1, and a flat texel's diffuse term is exactly lz.
    const double lx = -0.55;
    const double ly = -0.65;
    const double lz = 0.52;
    const double ambient = 0.45;

    Image image(s.width, s.height);
    for (int y = 0; y < s.height; ++y) {
        // Without vertical wrapping the edge rows use themselves as the missing neighbour, so the
        // bottom row casts no slope onto the top one.
        const int up = wrapVertically ? wrapIndex(y - 1, s.height) : std::max(y - 1, 0);
        const int down = wrapVertically ? wrapIndex(y + 1, s.height) : std::min(y + 1, s.height - 1);
        for (int x = 0; x < s.width; ++x) {
            const size_t i = s.index(x, y);
            // Tested before the ramp lookup, which kHole would overrun. A hole's relief of 0 still
            // enters its neighbours' slopes, and that shades the rims of bars and slats.
            if (s.material[i] == kHole) {
                image.at(x, y) = kSeeThrough;
                continue;
            }
            // The difference across two texels is halved to give the slope per texel.
            const double dx = (s.relief[s.index(wrapIndex(x + 1, s.width), y)] -
                               s.relief[s.index(wrapIndex(x - 1, s.width), y)]) *
                              0.5;
            const double dy = (s.relief[s.index(x, down)] - s.relief[s.index(x, up)]) * 0.5;
            const double norm = std::sqrt(dx * dx + dy * dy + 1.0);
            // The surface normal (-dx, -dy, 1) / norm times the light direction; slopes turned
            // away from the light give 0, not a negative amount.
            const double diffuse = std::max(0.0, (-dx * lx - dy * ly + lz) / norm);
            // Dividing by lz leaves a flat texel at its own albedo: 0.45 + 0.55 * 0.52 / 0.52 = 1.
            // A slope facing away drops to 0.45 of it, and one facing the light reaches about 1.5
            // times.
            const double lit = s.albedo[i] * (ambient + (1.0 - ambient) * diffuse / lz);
            const Ramp& ramp = ramps[s.material[i]];
            // One shade is 1 / (count - 1) along the ramp, so a ramp needs at least two entries.
            // The pattern moves a texel by at most 15/32 of a shade either way.
            const double dither = ((kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5) / (ramp.count - 1);
            // The sum may leave 0..1 at bright or dark spots; shade() clamps it, so a texel stays
            // inside its material's ramp.
            image.at(x, y) = ramp.shade(lit + dither);
        }
    }
    return image;
}

// Distance from (px, py) inside the box [0, w] x [0, h] to its edge, with corners rounded to
// radius r; negative outside.
double boxDistance(double px, double py, double w, double h, double r)
{
    const double qx = std::min(px, w - px);
    const double qy = std::min(py, h - py);
    // Within r of two edges the distance is taken from the corner's arc. With r = 3 the point
    // (0.5, 0.5) gives 3 - 3.54 = -0.54, outside the rounded corner although inside the box. With
    // r = 0 the corners stay square.
    if (qx < r && qy < r) {
        return r - std::hypot(r - qx, r - qy);
    }
    return std::min(qx, qy);
}

// Height of a dome of radius r at distance d from its centre (0 outside).
double dome(double d, double r)
{
    // The guard also keeps the square root's argument positive.
    return d >= r ? 0.0 : std::sqrt(r * r - d * d);
}

// Splits a course of the given length into blocks of minWidth .. maxWidth; where the last two
// cannot both keep to that, they share what is left evenly.
std::vector<int> splitCourse(Random& rng, int length, int minWidth, int maxWidth)
{
    // The widths add up to length exactly, which the block search in drawStone() relies on.
    std::vector<int> widths;
    int left = length;
    while (left > 0) {
        if (left <= maxWidth) {
            widths.push_back(left);
            break;
        }
        int w = rng.range(minWidth, maxWidth);
        // For 15 .. 26 with 30 left, a draw of 20 would leave 10, so the width becomes 15 and the
        // last block gets the other 15. With 27 left the halves are 13 and 14, below the minimum.
        if (left - w < minWidth) {
            w = left / 2;
        }
        widths.push_back(w);
        left -= w;
    }
    return widths;
}

// Brightness change of wood grain: dark lines that run along the board and wander slowly,
// `across` being the texel's distance across the board; a vertical board runs down the
// texture, else across it. u, v place the texel on the tile.
double grain(double across, double u, double v, bool vertical, uint32_t seed)
{
    // The pair of counts swaps with the direction, so the noise turns with the board.
    const double wander = vertical ? tileNoise(u, v, 4, 2, 2, seed) : tileNoise(u, v, 2, 4, 2, seed);
    // Twelve lines to 64 texels, so that grain running across the texture's edge meets itself.
    const double rings = 0.5 + 0.5 * std::sin((across + 6.0 * wander) * 2.0 * kPi * 12.0 / 64.0);
    const double weight =
        vertical ? tileNoise(u, v, 8, 4, 2, seed + 5u) : tileNoise(u, v, 4, 8, 2, seed + 5u);
    const double fibre =
        vertical ? tileNoise(u, v, 64, 4, 2, seed + 11u) : tileNoise(u, v, 4, 64, 2, seed + 11u);
    // Just the crests of the sine, where rings passes 0.70, become dark lines. The weight noise
    // fades them in and out, so a line does not run unbroken, and the fibre noise adds a fine
    // streak both lighter and darker than the base.
    return -0.22 * smoothStep(0.70, 1.0, rings) * smoothStep(0.3, 0.7, weight) + 0.18 * (fibre - 0.5);
}

// ---------------------------------------------------------------------------------------------

Image drawStone()
{
    constexpr int kSize = 64;
    static constexpr Ramp kRamps[] = {kStoneRamp};   // the blocks and the deep joints between them
    // The heights add up to 64, so the courses cover the texture exactly; a smaller sum would
    // leave holes and a larger one would write past the surface.
    static constexpr int kCourses[] = {15, 17, 14, 18};

    Surface s(kSize, kSize);
    Random rng(0x570E);
    int top = 0;
    int blockId = 0;
    for (int courseHeight : kCourses) {
        // Widths, shift and tones are drawn from rng in this order for each course; another order
        // gives other stones.
        const std::vector<int> widths = splitCourse(rng, kSize, 15, 26);
        const int offset = rng.range(0, kSize - 1);
        std::vector<double> tone;
        for (size_t b = 0; b < widths.size(); ++b) {
            tone.push_back(0.46 + 0.28 * rng.unit());
        }
        for (int x = 0; x < kSize; ++x) {
            // The texel's place along the unshifted course. With an offset of 10, x = 4 gives -6,
            // which wraps to 58, so a block can run across the texture's edge.
            const int xx = wrapIndex(x - offset, kSize);
            size_t b = 0;
            int start = 0;
            // Ends inside widths, because xx is at most 63 and the widths add up to 64.
            while (xx >= start + widths[b]) {
                start += widths[b];
                ++b;
            }
            // Numbers the block across all courses, so that each has its own noise and
            // neighbouring faces do not continue one another.
            const uint32_t seed = 100u + static_cast<uint32_t>(blockId + static_cast<int>(b));
            for (int y = top; y < top + courseHeight; ++y) {
                const double u = x / 64.0;
                const double v = y / 64.0;
                // The joint's half width wavers with noise that does not depend on the block, so
                // the edges look worn and not ruled.
                const double joint = 0.6 + 0.9 * tileNoise(u, v, 16, 16, 2, 7u);
                // Measured from the block's own corner at the texel's centre, hence the added
                // halves.
                const double d = boxDistance(xx - start + 0.5, y - top + 0.5, widths[b], courseHeight, 3.0);
                if (d < joint) {
                    // Joints lie at relief 0 and take dark shades from the same grey ramp as the
                    // blocks.
                    s.set(x, y, 0, 0.16 + 0.12 * tileNoise(u, v, 32, 32, 2, 9u), 0.0);
                    continue;
                }
                const double body = tileNoise(u, v, 4, 4, 4, seed);
                const double fine = tileNoise(u, v, 32, 32, 2, seed + 50u);
                // Grows from 0 at the joint to 1 at 2.5 texels inside it, so the face swells up
                // from the joint and light() sees a rounded edge.
                const double edge = smoothStep(0.0, 2.5, d - joint);
                double albedo = tone[b] + 0.50 * (body - 0.5) + 0.20 * (fine - 0.5);
                double relief = 1.5 * edge + 3.0 * (body - 0.5) * edge + 0.9 * (fine - 0.5);
                if (fine > 0.78) {   // pits in the face of the stone
                    albedo -= 0.18;
                    relief -= 0.6;
                }
                s.set(x, y, 0, albedo, relief);
            }
        }
        // Moves on by the blocks of this course, keeping the numbers of the next course distinct.
        blockId += static_cast<int>(widths.size());
        top += courseHeight;
    }
    return light(s, kRamps, false);
}

// Eight courses of 8 rows with four bricks of 16 columns each, every other course shifted by half
// a brick.
Image drawBrick()
{
    constexpr int kSize = 64;
    constexpr uint8_t kClay = 0;
    constexpr uint8_t kMortar = 1;
    static constexpr Ramp kRamps[] = {kRedRamp, kMortarRamp};

    Random rng(0xB41C);
    // One tone per brick: 8 courses of 4.
    std::array<double, 32> tone{};
    for (double& t : tone) {
        const double r = rng.unit();
        // About one brick in eight is burnt dark (0.30 to 0.38) and one in ten is pale (0.62 to
        // 0.68); the rest lie between 0.44 and 0.58.
        t = r < 0.12 ? 0.30 + 0.08 * rng.unit()
                     : (r > 0.9 ? 0.62 + 0.06 * rng.unit() : 0.44 + 0.14 * rng.unit());
    }

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        const int course = y / 8;
        const int by = y % 8;
        for (int x = 0; x < kSize; ++x) {
            // In course 1, x = 60 becomes 68 and wraps to 4, inside brick 4, which therefore
            // covers columns 56 .. 63 and 0 .. 7 and joins across the edge.
            const int xx = wrapIndex(x + (course % 2) * 8, kSize);
            const int brick = course * 4 + xx / 16;
            const int bx = xx % 16;
            const double u = x / 64.0;
            const double v = y / 64.0;
            const double chip = 0.55 * tileNoise(u, v, 16, 16, 2, 21u);
            // The brick's box is 15 by 7 in a cell of 16 by 8, so the last column and row lie
            // outside it: bx = 15 gives a distance of -0.5 or less and is mortar. The chip noise
            // eats further into the edges by a varying amount.
            const double d = boxDistance(bx + 0.5, by + 0.5, 15.0, 7.0, 1.5);
            if (d < chip) {
                // Mortar sits a little below the lowest rim of the clay, so the bricks stand out
                // once lit.
                s.set(x, y, kMortar, 0.62 + 0.18 * tileNoise(u, v, 32, 32, 1, 23u), -0.3);
                continue;
            }
            const double body = tileNoise(u, v, 8, 8, 3, 30u + static_cast<uint32_t>(brick));
            // A value per texel that scatters single dark specks (above 0.93) and light ones
            // (below 0.05).
            const double speck = latticeValue(x, y, 31u);
            double albedo = tone[static_cast<size_t>(brick)] + 0.22 * (body - 0.5) +
                            (speck > 0.93 ? -0.12 : 0.0) + (speck < 0.05 ? 0.08 : 0.0);
            const double relief = 1.4 * smoothStep(0.0, 1.6, d - chip) + 0.8 * (body - 0.5);
            s.set(x, y, kClay, albedo, relief);
        }
    }
    return light(s, kRamps, false);
}

// Upright and level gilt bars with knobs at their crossings, held between two rails. The parts are
// tried one after another and the highest relief wins, which settles what lies in front.
Image drawGrille()
{
    constexpr int kSize = 64;
    static constexpr Ramp kRamps[] = {kGoldRamp};
    constexpr double kBar = 1.8;   // half width of a bar
    constexpr double kKnob = 2.7;
    constexpr int kRail = 5;   // rows of the top and bottom rails

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double u = x / 64.0;
            const double v = y / 64.0;
            const double patina = 0.12 * (tileNoise(u, v, 8, 8, 3, 41u) - 0.5);
            // Stands for "nothing here"; each part raises it above 0, and a texel still negative
            // at the end stays a hole.
            double relief = -1.0;
            double albedo = 0.0;

            const bool inRail = y < kRail || y >= kSize - kRail;
            if (inRail) {
                // Distance to the nearer long edge of the rail, which bevels it over 1.6 texels.
                const double edge =
                    y < kRail ? std::min(py, kRail - py) : std::min(py - (kSize - kRail), kSize - py);
                relief = 1.2 + 1.2 * smoothStep(0.0, 1.6, edge);
                albedo = 0.52;
            }
            // Distance from the nearest upright, centred at 8, 24, 40 and 56. The columns 6 .. 9
            // are 1.5, 0.5, 0.5 and 1.5 away, so a bar is four texels wide.
            const double barX = std::abs(std::fmod(px, 16.0) - 8.0);
            if (barX < kBar) {
                const double h = dome(barX, kBar) + 0.6;
                // In the middle rows of a rail its height of 2.4 hides the bar, whose highest
                // texel is about 2.33; at the rail's bevelled edge the bar shows through.
                if (h > relief) {
                    relief = h;
                    albedo = 0.58;
                }
            }
            if (y >= kRail && y < kSize - kRail) {
                // The level bars lie on multiples of 16, so the shorter way to the multiple below
                // or above counts: 15.5 is 0.5 away. Within the rows allowed here they fall at 16,
                // 32 and 48.
                const double my = std::fmod(py, 16.0);
                const double barY = std::min(my, 16.0 - my);
                if (barY < kBar) {
                    const double h = dome(barY, kBar) + 0.3;
                    if (h > relief) {
                        relief = h;
                        albedo = 0.58;
                    }
                }
                // Both distances are 0 where two bars cross, so this is the distance from the
                // crossing.
                const double knob = std::hypot(barX, barY);
                if (knob < kKnob && py > 8.0 && py < kSize - 8.0) {
                    relief = std::max(relief, dome(knob, kKnob) + 1.0);
                    albedo = 0.66;
                }
            }
            if (relief >= 0.0) {
                s.set(x, y, 0, albedo + patina, relief);
            }
        }
    }
    return light(s, kRamps, false);
}

// Two raised panels in a frame. The stiles run the full height and the rails stop against them,
// which is why rail texels are tested together with the panel columns.
Image drawWood()
{
    constexpr int kSize = 64;
    static constexpr Ramp kRamps[] = {kBrownRamp};
    constexpr int kRailTop = 8;       // rows 0 .. 7
    constexpr int kRailBottom = 54;   // rows 54 .. 63
    // Panels: x 3 .. 28 and 35 .. 60; stiles between them and across the left and right edges.
    static constexpr int kPanelLeft[] = {3, 35};
    constexpr int kPanelWidth = 26;

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double u = x / 64.0;
            const double v = y / 64.0;
            // Found from the column alone, so a texel of a rail also has a panel number; -1 means
            // a stile.
            int panel = -1;
            for (int p = 0; p < 2; ++p) {
                if (x >= kPanelLeft[p] && x < kPanelLeft[p] + kPanelWidth) {
                    panel = p;
                }
            }
            const bool rail = y < kRailTop || y >= kRailBottom;
            double albedo = 0.0;
            double relief = 0.0;
            if (rail && panel >= 0) {
                // The 17 moves the bottom rail to another stretch of the ring pattern, so the two
                // rails do not match.
                albedo = 0.50 + grain(y + 0.5 + (y < kRailTop ? 0.0 : 17.0), u, v, false, 61u);
                relief = 2.0;
                // The joint where a rail butts against a stile.
                if (x == kPanelLeft[panel] || x == kPanelLeft[panel] + kPanelWidth - 1) {
                    albedo -= 0.10;
                }
            } else if (panel < 0) {
                // The stile on the texture's edge is one board: x = 61 gives 0.5 and x = 2 gives
                // 5.5, so its grain runs on from one face to the next.
                const double across = wrapIndex(x + 3, kSize) + 0.5;
                albedo = 0.47 + grain(across, u, v, true, 62u);
                relief = 2.0;
            } else {
                const double d = boxDistance(x - kPanelLeft[panel] + 0.5, y - kRailTop + 0.5, kPanelWidth,
                                             kRailBottom - kRailTop, 0.0);
                albedo = 0.44 + 0.04 * panel +
                         grain(x + 0.5 + 23.0 * panel, u, v, true, 63u + static_cast<uint32_t>(panel));
                // Going inwards: a dark groove at relief 0, a slope from 0.2 up to 1.6 over five
                // texels, then the flat field, still below the frame's 2.0.
                if (d < 1.0) {
                    relief = 0.0;
                    albedo -= 0.12;
                } else if (d < 6.0) {
                    relief = 0.2 + 1.4 * (d - 1.0) / 5.0;
                } else {
                    relief = 1.6;
                }
            }
            s.set(x, y, 0, albedo, relief);
        }
    }
    return light(s, kRamps, false);
}

// Two sets of crossing diagonal slats between a top and a bottom rail, with holes where no slat
// passes.
Image drawLattice()
{
    constexpr int kSize = 64;
    static constexpr Ramp kRamps[] = {kBrownRamp};
    constexpr int kRail = 5;
    constexpr double kSlat = 2.1;   // half width across the slat

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double u = x / 64.0;
            const double v = y / 64.0;
            if (y < kRail || y >= kSize - kRail) {
                const double edge = y < kRail ? std::min(y + 0.5, kRail - y - 0.5)
                                              : std::min(y - (kSize - kRail) + 0.5, kSize - y - 0.5);
                s.set(x, y, 0, 0.46 + grain(y + 0.5, u, v, false, 71u),
                      2.5 + 1.0 * smoothStep(0.0, 1.5, edge));
                continue;
            }
            // Slats along both diagonals, 16 texels apart; pixel centres at (x + 0.5, y + 0.5).
            const double sum = x + y + 1.0;
            // The 64 keeps the value positive, which fmod needs to give a remainder of 0 to 16;
            // being a multiple of 16 it does not move the slats.
            const double diff = x - y + 64.0;
            const double ma = std::fmod(sum, 16.0);
            const double mb = std::fmod(diff, 16.0);
            // A step in x + y or x - y is longer than the true distance across the slat by the
            // square root of 2. Slats 16 apart along a row are thus about 11.3 apart measured
            // squarely.
            const double da = std::min(ma, 16.0 - ma) / std::numbers::sqrt2;
            const double db = std::min(mb, 16.0 - mb) / std::numbers::sqrt2;
            // Woven: at alternate crossings the other slat lies on top.
            const int ka = static_cast<int>(std::floor((sum + 8.0) / 16.0));
            // ka and kb number the nearest slat of each set: a sum of 20 gives 1 and a diff of 60
            // gives 4, an odd total, so the second slat is on top. Crossing the texture's width
            // adds 4 to both, so the weave matches at the edges.
            const int kb = static_cast<int>(std::floor((diff + 8.0) / 16.0));
            const bool aOnTop = (ka + kb) % 2 == 0;
            double relief = -1.0;
            double albedo = 0.0;
            if (da < kSlat) {
                // The slat on top is a whole texel higher. Its number partner changes halfway
                // between crossings, so a slat changes level there and not at a crossing.
                relief = 0.8 * dome(da, kSlat) + (aOnTop ? 1.0 : 0.0);
                // sum is constant along this slat, so its grain follows the diagonal.
                albedo = 0.50 + grain(sum, u, v, false, 72u) * 0.7;
            }
            if (db < kSlat) {
                const double h = 0.8 * dome(db, kSlat) + (aOnTop ? 0.0 : 1.0);
                // Where both slats cover the texel the higher one is kept, with its own grain.
                if (h > relief) {
                    relief = h;
                    albedo = 0.48 + grain(diff, u, v, false, 73u) * 0.7;
                }
            }
            if (relief >= 0.0) {
                s.set(x, y, 0, albedo, relief);
            }
        }
    }
    return light(s, kRamps, false);
}

// Upright iron bars in front of three riveted straps, with rust laid over whatever part is on top.
Image drawBars()
{
    constexpr int kSize = 64;
    constexpr uint8_t kIron = 0;
    constexpr uint8_t kRust = 1;
    static constexpr Ramp kRamps[] = {kIronRamp, kBrownRamp};
    constexpr double kBar = 2.6;
    constexpr double kRivet = 1.6;

    struct Strap {
        int top = 0;
        int bottom = 0;   // exclusive
    };
    // The outer two end at the texture's top and bottom edges; bottom - top is 6 for all three,
    // giving rivet rows centred on 3, 32 and 61.
    static constexpr Strap kStraps[] = {{0, 6}, {29, 35}, {58, 64}};

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double u = x / 64.0;
            const double v = y / 64.0;
            double relief = -1.0;
            double albedo = 0.0;
            for (const Strap& strap : kStraps) {
                if (y >= strap.top && y < strap.bottom) {
                    const double edge = std::min(py - strap.top, strap.bottom - py);
                    relief = 0.8 + 1.0 * smoothStep(0.0, 1.2, edge);
                    albedo = 0.46;
                    const double cy = (strap.top + strap.bottom) * 0.5;
                    // Midway between two bars.
                    const double mx = std::fmod(px + 0.5, 16.0);
                    // The added half texel puts rivets on texel centres at x = 15, 31, 47 and 63,
                    // each 8 from the bars beside it, so a bar does not cover a rivet.
                    const double rivet = std::hypot(std::min(mx, 16.0 - mx), py - cy);
                    if (rivet < kRivet) {
                        relief += dome(rivet, kRivet);
                        albedo = 0.55;
                    }
                }
            }
            // Bars are centred on the texels 7, 23, 39 and 55. Distances 0, 1 and 2 fall inside
            // 2.6, so each is five texels wide.
            const double barX = std::abs(std::fmod(px + 0.5, 16.0) - 8.0);
            if (barX < kBar) {
                const double h = 1.2 * dome(barX, kBar) + 1.0;
                // The lowest texel of a bar, 2 from its centre, is about 3.0 high against 1.8 for
                // the strap, so bars pass in front.
                if (h > relief) {
                    relief = h;
                    albedo = 0.50;
                }
            }
            if (relief < 0.0) {
                continue;
            }
            const double grime = tileNoise(u, v, 8, 8, 3, 81u);
            // v grows downwards, so rust gathers towards the foot of the bars.
            const double rust = grime + 0.25 * v;
            if (rust > 0.78) {
                // Rust changes the ramp as well as the tone and lies 0.2 higher, which gives the
                // patches a lit rim.
                s.set(x, y, kRust, 0.34 + 0.25 * (tileNoise(u, v, 32, 32, 1, 82u) - 0.5), relief + 0.2);
            } else {
                s.set(x, y, kIron, albedo + 0.20 * (grime - 0.5), relief);
            }
        }
    }
    return light(s, kRamps, false);
}

// Draws the gilded frame and leaves the glass area as holes.
Image drawMirror()
{
    constexpr int kSize = 64;
    static constexpr Ramp kRamps[] = {kGoldRamp};
    // Cross-section of the gilded moulding, outermost texel first.
    static constexpr double kProfile[kMirrorFrame] = {0.8, 2.0, 2.4, 1.1};

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Counts frames inwards from the edge: 0 for the outermost texels, 1 for the next.
            const int ring = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
            if (ring >= kMirrorFrame) {
                continue;
            }
            // The position along the side the texel belongs to: the column on the top and bottom
            // sides, the row on the left and right. The beads repeat every four texels of it.
            const double along = (ring == std::min(y, kSize - 1 - y)) ? x : y;
            // Beads along the ridge of the moulding.
            const double bead = ring == 2 ? 0.5 * (0.5 + 0.5 * std::cos(along * 2.0 * kPi / 4.0)) : 0.0;
            // The four corner squares are raised and slightly brighter, covering the places where
            // the beads of two sides meet.
            const bool corner = (x < kMirrorFrame || x >= kSize - kMirrorFrame) &&
                                (y < kMirrorFrame || y >= kSize - kMirrorFrame);
            const double cornerBoss = corner ? 0.6 : 0.0;
            const double flake = 0.10 * (tileNoise(x / 64.0, y / 64.0, 16, 16, 2, 91u) - 0.5);
            s.set(x, y, 0, 0.62 + flake + (corner ? 0.06 : 0.0), kProfile[ring] + bead + cornerBoss);
        }
    }
    return light(s, kRamps, false);
}

// Blue cloth with gilt letters and a gilt band above and below; the pattern repeats across its
// width without a seam.
Image drawBanner()
{
    constexpr int kWidth = 128;
    constexpr int kHeight = 64;
    constexpr uint8_t kCloth = 0;
    constexpr uint8_t kGilt = 1;
    static constexpr Ramp kRamps[] = {kBlueRamp, kGoldRamp};
    constexpr int kBand = 7;   // gold band rows at the top and the bottom

    // Each texel column of this texture is half as wide on the wall as a row is tall (128
    // columns share a face with 64 rows), so the letters are drawn twice as wide as they look.
    const LetterGrid grid{{4, 2, 2, 2, 4}, 3, 2};
    const Image word = wordMask("VELMORA", grid);
    // Centred, so the gap is split between both edges. A word 100 wide starts at 14 and its gap is
    // centred on 14 + 100 + 14 = 128, which is the texture's edge.
    const int left = (kWidth - word.width) / 2;
    const int top = (kHeight - word.height) / 2;
    // A gilt lozenge marks the space between the end of the word and its next repetition.
    const double gapCentre = left + word.width + (kWidth - word.width) * 0.5;
    const auto lozengeAt = [&](int x, int y) {
        // Distance to the nearest repetition of the lozenge. Adding one and a half widths keeps
        // fmod's argument positive: with a centre of 128, x = 0 and x = 127 both come out 0.5
        // away.
        const double dx = std::abs(std::fmod(x + 0.5 - gapCentre + 1.5 * kWidth, kWidth) - kWidth * 0.5);
        return dx / 5.0 + std::abs(y + 0.5 - kHeight * 0.5) / 6.0 < 1.0;
    };
    const auto letterAt = [&](int x, int y) {
        // Columns wrap, so the shadow test may ask for x - 2 at the left edge; rows do not, and
        // the range tests must come before word.at().
        const int wx = wrapIndex(x - left, kWidth);
        const int wy = y - top;
        return wx < word.width && wy >= 0 && wy < word.height && word.at(wx, wy) != 0;
    };

    Surface s(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / static_cast<double>(kWidth);
            const double v = y / static_cast<double>(kHeight);
            const bool band = y < kBand || y >= kHeight - kBand;
            if (band) {
                const double cy = y < kBand ? kBand * 0.5 : kHeight - kBand * 0.5;
                // Below 1 inside diamonds 16 columns apart, at most 7 columns and 2.6 rows from
                // their centres. Eight of them fit the width exactly.
                const double diamond =
                    std::abs(std::fmod(x + 0.5, 16.0) - 8.0) / 7.0 + std::abs(y + 0.5 - cy) / 2.6;
                const double edge = std::min(y + 0.5, kHeight - y - 0.5);
                // Rows 0, 6, 57 and 63: the low, darker lines that border both bands.
                const bool rim = y == 0 || y == kHeight - 1 || y == kBand - 1 || y == kHeight - kBand;
                const double relief = rim ? 0.4 : (diamond < 1.0 ? 1.0 + 1.0 * (1.0 - diamond) : 0.6);
                const double albedo = rim ? 0.45 : (diamond < 1.0 ? 0.70 : 0.50);
                // Brightens all band rows but the outermost, which is 0.5 from the edge.
                s.set(x, y, kGilt, albedo + 0.04 * (edge > 1.0 ? 1.0 : 0.0), relief);
                continue;
            }
            // Hanging folds across the width, and the weave of the cloth.
            const double fold = 0.9 * std::sin(x * 2.0 * kPi / 32.0);
            // A checkerboard of single texels stands for the threads, with slow noise over it.
            const double weave =
                ((x + y) % 2 == 0 ? 0.03 : -0.03) + 0.08 * (tileNoise(u, v, 16, 8, 2, 101u) - 0.5);
            if (letterAt(x, y) || lozengeAt(x, y)) {
                // The gilt darkens from 0.80 at the word's top row to about 0.55 at its foot.
                const double shade = 0.80 - 0.25 * (y - top) / static_cast<double>(word.height);
                // Keeps the cloth's fold beneath it, so the letters bend with the banner and stand
                // 1.2 above it.
                s.set(x, y, kGilt, shade + weave, fold + 1.2);
            } else {
                // Looks up and to the left for gilt, so the shadow falls to the lower right, away
                // from the light in light(). Two columns equal one row on the wall, which makes
                // the shadow diagonal.
                const bool shadow =
                    letterAt(x - 2, y - 1) || letterAt(x - 1, y - 1) || lozengeAt(x - 2, y - 1);
                s.set(x, y, kCloth, (shadow ? 0.32 : 0.60) + weave, fold);
            }
        }
    }
    return light(s, kRamps, false);
}

// Four terracotta tiles of 32 by 32 texels, each with its own tone and noise.
Image drawFloor()
{
    constexpr int kSize = 64;
    constexpr int kTile = 32;
    constexpr uint8_t kTerracotta = 0;
    constexpr uint8_t kGrout = 1;
    static constexpr Ramp kRamps[] = {kBrownRamp, kMortarRamp};
    static constexpr double kTone[4] = {0.50, 0.43, 0.46, 0.54};

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double u = x / 64.0;
            const double v = y / 64.0;
            // The grout lines run along the texture's edges and its middle, half a line on each
            // side of an edge, so neighbouring cells join without a seam.
            const double gx = std::fmod(x + 0.5, kTile);
            const double gy = std::fmod(y + 0.5, kTile);
            // Distance to the nearest grout line; columns 31 and 32 are both 0.5 from the line
            // between them.
            const double d = std::min(std::min(gx, kTile - gx), std::min(gy, kTile - gy));
            const double width = 0.9 + 0.5 * tileNoise(u, v, 16, 16, 2, 111u);
            if (d < width) {
                s.set(x, y, kGrout, 0.30 + 0.12 * tileNoise(u, v, 32, 32, 1, 112u), 0.0);
                continue;
            }
            // Numbers the tiles row by row: x = 40, y = 10 is tile 1 and x = 10, y = 40 is tile 2.
            // The body noise thus uses seeds 113 .. 116, clear of the 117 and 118 below.
            const int tile = ((y / kTile) * 2 + x / kTile);
            const double body = tileNoise(u, v, 4, 4, 4, 113u + static_cast<uint32_t>(tile));
            const double fine = tileNoise(u, v, 32, 32, 2, 117u);
            const double wear = tileNoise(u, v, 2, 2, 2, 118u);
            const double albedo =
                kTone[tile] + 0.30 * (body - 0.5) + 0.14 * (fine - 0.5) + 0.06 * (wear - 0.5);
            const double relief =
                1.1 * smoothStep(0.0, 2.5, d - width) + 0.7 * (body - 0.5) + 0.4 * (fine - 0.5);
            s.set(x, y, kTerracotta, albedo, relief);
        }
    }
    // Floor cells also meet along their top and bottom, so the slopes wrap there too.
    return light(s, kRamps, true);
}

// Two recessed plates in a raised, riveted frame with a band across the middle.
Image drawMetal()
{
    constexpr int kSize = 64;
    static constexpr Ramp kRamps[] = {kIronRamp};
    constexpr int kFrame = 5;
    constexpr int kBandTop = 29;
    constexpr int kBandBottom = 35;   // exclusive
    constexpr double kRivet = 1.7;

    // Rivets down the middle of the frame and of the band across the panel.
    std::vector<std::array<double, 2>> rivets;
    const double lo = kFrame * 0.5;
    const double hi = kSize - kFrame * 0.5;
    for (int k = 0; k <= 6; ++k) {
        // Seven places from 2.5 to 61.5, about 9.8 apart, the fourth being 32. Corners and the
        // ends of the band are listed twice, which does no harm as just the nearest rivet counts.
        const double t = lo + (hi - lo) * k / 6.0;
        rivets.push_back({t, lo});
        rivets.push_back({t, hi});
        rivets.push_back({t, (kBandTop + kBandBottom) * 0.5});
        rivets.push_back({lo, t});
        rivets.push_back({hi, t});
    }

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double u = x / 64.0;
            const double v = y / 64.0;
            const double brushed = tileNoise(u, v, 2, 32, 3, 121u);
            const double grime = tileNoise(u, v, 4, 4, 4, 122u);
            // Grime darkens more towards the bottom, its factor growing from 0.4 to almost 1.4.
            double albedo = 0.52 + 0.16 * (brushed - 0.5) - 0.20 * smoothStep(0.55, 0.8, grime) * (0.4 + v);
            double relief = 0.0;

            const double fromEdge = std::min(std::min(px, kSize - px), std::min(py, kSize - py));
            const bool band = y >= kBandTop && y < kBandBottom;
            if (fromEdge < kFrame || band) {
                // Where the band crosses the frame the band's bevel is used, so it runs on to the
                // texture's edge.
                const double bevel =
                    band ? std::min(py - kBandTop, kBandBottom - py) : std::min(fromEdge, kFrame - fromEdge);
                relief = 1.5 + 0.8 * smoothStep(0.0, 1.0, bevel);
                albedo += 0.05;
                double rivet = 1e9;
                for (const auto& r : rivets) {
                    rivet = std::min(rivet, std::hypot(px - r[0], py - r[1]));
                }
                if (rivet < kRivet) {
                    relief += 1.2 * dome(rivet, kRivet);
                    albedo += 0.06;
                }
            } else {
                // The recessed plates: a few bright scratches.
                const double scratch = std::abs(std::fmod(px * 0.8 + py * 1.7, 23.0) - 11.5);
                // The first test gives thin parallel slanting lines, and the noise test breaks
                // them into short pieces.
                if (scratch < 0.35 && tileNoise(u, v, 8, 8, 1, 123u) > 0.6) {
                    albedo += 0.18;
                }
                relief = 0.4 * (grime - 0.5);
            }
            s.set(x, y, 0, albedo, relief);
        }
    }
    return light(s, kRamps, false);
}

// Irregular stones, each the area nearest to one jittered centre, with earth in the joints and
// moss over both.
Image drawMossyStone()
{
    constexpr int kSize = 64;
    constexpr int kCells = 4;   // stones on a 4 by 4 jittered grid
    constexpr int kCell = kSize / kCells;
    constexpr uint8_t kRock = 0;
    constexpr uint8_t kMoss = 1;
    constexpr uint8_t kEarth = 2;
    static constexpr Ramp kRamps[] = {kStoneRamp, kGreenRamp, kMortarRamp};

    Random rng(0x3055);
    struct Seed {
        double x = 0.0;
        double y = 0.0;
        double tone = 0.0;
    };
    std::array<Seed, kCells * kCells> seeds{};
    for (int cy = 0; cy < kCells; ++cy) {
        for (int cx = 0; cx < kCells; ++cx) {
            // Alternate rows shift by half a stone so that the joints do not line up.
            const double shift = (cy % 2) * kCell * 0.5;
            // The braces evaluate the three rng calls from left to right, so x, y and tone are
            // drawn in a fixed order. A centre may lie past the right edge, up to 69, and its
            // wrapped copies then cover the left side.
            seeds[static_cast<size_t>(cy * kCells + cx)] =
                Seed{cx * kCell + shift + 3.0 + 10.0 * rng.unit(), cy * kCell + 4.0 + 8.0 * rng.unit(),
                     0.42 + 0.22 * rng.unit()};
        }
    }

    Surface s(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double u = x / 64.0;
            const double v = y / 64.0;
            // Wavy joints: the point is moved a little before the nearest stones are found.
            const double wx = x + 0.5 + 3.0 * (tileNoise(u, v, 4, 4, 2, 131u) - 0.5);
            const double wy = y + 0.5 + 3.0 * (tileNoise(u, v, 4, 4, 2, 132u) - 0.5);
            double best = 1e9;
            double second = 1e9;
            size_t nearest = 0;
            double nx = 0.0;
            double ny = 0.0;
            double sx = 0.0;
            double sy = 0.0;
            for (size_t i = 0; i < seeds.size(); ++i) {
                // Each centre is also tried one texture away in both directions, so stones
                // continue across all edges. Copies share the index i, and with it their tone and
                // noise.
                for (int ox = -1; ox <= 1; ++ox) {
                    for (int oy = -1; oy <= 1; ++oy) {
                        const double qx = seeds[i].x + ox * kSize;
                        const double qy = seeds[i].y + oy * kSize;
                        const double dd = (wx - qx) * (wx - qx) + (wy - qy) * (wy - qy);
                        if (dd < best) {
                            // The former nearest centre becomes the second, whose position is
                            // needed as well as its distance.
                            second = best;
                            sx = nx;
                            sy = ny;
                            best = dd;
                            nearest = i;
                            nx = qx;
                            ny = qy;
                        } else if (dd < second) {
                            second = dd;
                            sx = qx;
                            sy = qy;
                        }
                    }
                }
            }
            // Distance to the joint: the bisector between the two nearest stones.
            const double d = (second - best) / (2.0 * std::hypot(sx - nx, sy - ny));
            // d is measured from the middle of the joint. With centres 16 apart and the point 6
            // from one and 10 from the other, (100 - 36) / 32 = 2, which is 8 - 6; a gap of 1
            // therefore makes joints about two texels wide.
            const double gap = 1.0;
            // The square root steepens the climb beside the joint and flattens it further in, so
            // that stones look rounded; the full height is reached 7 texels from the joint.
            const double rise = d < gap ? 0.0 : std::sqrt(smoothStep(gap, gap + 6.0, d));
            // Moss prefers low places: a joint at the foot gains about 0.26, while a stone's crown
            // at the top loses 0.10.
            const double growth = tileNoise(u, v, 4, 4, 4, 133u) + 0.20 * v + 0.16 * (1.0 - rise) - 0.10;
            const double fuzz = tileNoise(u, v, 32, 32, 2, 134u);
            // Tested before the joint, so that moss can fill a joint as well as cover a stone; the
            // fuzz frays the border of a patch.
            if (growth + 0.10 * (fuzz - 0.5) > 0.70) {
                s.set(x, y, kMoss, 0.38 + 0.40 * (fuzz - 0.5) + 0.25 * (growth - 0.7),
                      2.6 * rise + 0.5 + 0.8 * fuzz);
            } else if (d < gap) {
                s.set(x, y, kEarth, 0.22 + 0.10 * fuzz, 0.0);
            } else {
                const double body = tileNoise(u, v, 8, 8, 3, 135u + static_cast<uint32_t>(nearest));
                s.set(x, y, kRock, seeds[nearest].tone + 0.30 * (body - 0.5) + 0.10 * (fuzz - 0.5),
                      2.6 * rise + 1.2 * (body - 0.5));
            }
        }
    }
    return light(s, kRamps, false);
}

// An unknown number throws before anything is drawn.
Image drawMaterial(int number)
{
    switch (number) {
    case kStone: return drawStone();
    case kBrick: return drawBrick();
    case kGrille: return drawGrille();
    case kWood: return drawWood();
    case kLattice: return drawLattice();
    case kBars: return drawBars();
    case kMirror: return drawMirror();
    case kBanner: return drawBanner();
    case kFloor: return drawFloor();
    case kMetal: return drawMetal();
    case kMossyStone: return drawMossyStone();
    default: throw std::out_of_range("no texture number " + std::to_string(number));
    }
}

}   // namespace

// Swaps the floor's reserved colour for its twin after lighting. Among the ramps used here the
// brown one alone, 64 .. 95, contains 79, and none reaches the sky's 159, so a single replacement
// is enough.
Image drawTexture(int number)
{
    Image image = drawMaterial(number);
    std::replace(image.pixels.begin(), image.pixels.end(), kPlainFloorColour, kFloorBrownTwin);
    return image;
}

}   // namespace tools
