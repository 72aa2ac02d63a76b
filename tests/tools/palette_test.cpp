/*
 * Holds the game palette to exact values where the colours are fixed and to relations where they
 * are free: warm brown for the plain floor, blue for the plain sky, rising luminance along the
 * ramps. Each test builds the palette afresh with gamePalette(), so they share no state and run in
 * any order. The last one ties the palette to the byte form that cmapBytes() gives it.
 */
#include "tools/palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tools::Rgb;

// The Rec. 601 weights sum to 1, so the result stays on the scale of the components: a grey of 128
// gives about 128.
double luminance(const Rgb& c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

TEST(GamePalette, KeepsTheSixteenTextColours)
{
    // clang-format off
    const Rgb expected[16] = {
        {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
        {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
    };
    // clang-format on
    const tools::Palette p = tools::gamePalette();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p[static_cast<size_t>(i)], expected[i]) << "colour " << i;
    }
}

TEST(GamePalette, PlainFloorIsBrownAndPlainSkyIsBlue)
{
    const tools::Palette p = tools::gamePalette();
    const Rgb floor = p[tools::kPlainFloorColour];
    EXPECT_GT(floor.r, floor.g);
    EXPECT_GT(floor.g, floor.b);
    EXPECT_GT(luminance(floor), 50.0);
    EXPECT_LT(luminance(floor), 150.0);
    const Rgb sky = p[tools::kPlainSkyColour];
    EXPECT_GT(sky.b, 200);
    EXPECT_GT(sky.b, sky.g);
    EXPECT_GT(sky.g, sky.r);
    EXPECT_TRUE(tools::kBrownRamp.holds(tools::kPlainFloorColour));
    EXPECT_TRUE(tools::kSkyRamp.holds(tools::kPlainSkyColour));
    EXPECT_EQ(p[tools::kFloorBrownTwin], floor);
}

TEST(GamePalette, RampsFillEntries16To255AndRunFromDarkToLight)
{
    const std::vector<tools::Ramp> ramps = {tools::kStoneRamp, tools::kMortarRamp, tools::kBrownRamp,
                                            tools::kRedRamp,   tools::kBlueRamp,   tools::kSkyRamp,
                                            tools::kGreenRamp, tools::kTealRamp,   tools::kIronRamp,
                                            tools::kGoldRamp};
    const tools::Palette p = tools::gamePalette();
    int next = 16;
    for (const tools::Ramp& r : ramps) {
        if (next == tools::kFloorBrownTwin) {
            ++next;   // the one entry outside the ramps
        }
        // Each ramp must start right after the one before it, so the list above has to stay in
        // palette order; a gap, an overlap or a swapped pair fails here.
        EXPECT_EQ(r.first, next);
        for (int i = r.first + 1; i <= r.last(); ++i) {
            EXPECT_GT(luminance(p[static_cast<size_t>(i)]), luminance(p[static_cast<size_t>(i - 1)]))
                << "entry " << i;
        }
        EXPECT_EQ(r.shade(0.0), r.first);
        EXPECT_EQ(r.shade(1.0), r.last());
        // Shades outside 0 to 1 stop at the ends, so a ramp never yields an index from its
        // neighbour.
        EXPECT_EQ(r.shade(-3.0), r.first);
        EXPECT_EQ(r.shade(7.0), r.last());
        next = r.last() + 1;
    }
    EXPECT_EQ(next, 256);
    // The sky ramp climbs past the plain sky colour to white, for the clouds.
    EXPECT_GT(luminance(p[tools::kSkyRamp.last()]), 250.0);
}

TEST(GamePalette, CmapIsTheTriplesInOrder)
{
    const tools::Palette p = tools::gamePalette();
    const std::vector<uint8_t> cmap = tools::cmapBytes(p);
    ASSERT_EQ(cmap.size(), 768u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ((Rgb{cmap[3 * i], cmap[3 * i + 1], cmap[3 * i + 2]}), p[i]);
    }
}

}   // namespace
