/*
 * Draws the textures listed in kCases and checks their texels: the size, where the see-through
 * colour 0 may stand, which colours occur, and whether a second drawing gives the same pixels. A
 * texture gets these checks by having a row in that table; the floor has a further test that it
 * repeats without a seam. Grilles and patterns are judged with regions, a flood fill that counts
 * connected patches, while the mirror is compared texel by texel against its frame width.
 */
#include "tools/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/tools/seam_check.h"
#include "tools/palette.h"

namespace {

// Picks the rule for colour 0 in the first test; Grille and Pattern share one rule there.
enum class SeeThrough { None, Grille, Pattern, MirrorFrame };

struct TextureCase {
    int number = 0;
    int columns = 0;
    int rows = 0;
    SeeThrough seeThrough = SeeThrough::None;
};

// clang-format off
constexpr TextureCase kCases[] = {
    {tools::kStone, 64, 64, SeeThrough::None},       {tools::kBrick, 64, 64, SeeThrough::None},
    {tools::kGrille, 64, 64, SeeThrough::Grille},    {tools::kWood, 64, 64, SeeThrough::None},
    {tools::kLattice, 64, 64, SeeThrough::Pattern},  {tools::kBars, 64, 64, SeeThrough::Pattern},
    {tools::kMirror, 64, 64, SeeThrough::MirrorFrame}, {tools::kBanner, 128, 64, SeeThrough::None},
    {tools::kFloor, 64, 64, SeeThrough::None},       {tools::kMetal, 64, 64, SeeThrough::None},
    {tools::kMossyStone, 64, 64, SeeThrough::None},
};
// clang-format on

// Connected regions of texels that are (or are not) colour 0; the left and right edges join,
// as they do on neighbouring faces.
int regions(const tools::Image& image, bool seeThrough, bool diagonalsJoin)
{
    std::vector<bool> seen(image.pixels.size(), false);
    int count = 0;
    for (int y0 = 0; y0 < image.height; ++y0) {
        for (int x0 = 0; x0 < image.width; ++x0) {
            const size_t start = static_cast<size_t>(y0 * image.width + x0);
            if (seen[start] || (image.pixels[start] == tools::kSeeThrough) != seeThrough) {
                continue;
            }
            ++count;
            std::vector<std::pair<int, int>> stack = {{x0, y0}};
            // A texel is marked when it is pushed, not when it is popped, so it enters the stack
            // once and no patch is counted twice.
            seen[start] = true;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!diagonalsJoin && dx != 0 && dy != 0)) {
                            continue;
                        }
                        // Adding the width first keeps the remainder from going negative: from x =
                        // 0 a step of -1 in a 64-wide image gives 63 % 64 = 63, the last column.
                        // Rows do not wrap, so ny is range-checked instead.
                        const int nx = (x + dx + image.width) % image.width;
                        const int ny = y + dy;
                        if (ny < 0 || ny >= image.height) {
                            continue;
                        }
                        const size_t i = static_cast<size_t>(ny * image.width + nx);
                        if (!seen[i] && (image.pixels[i] == tools::kSeeThrough) == seeThrough) {
                            seen[i] = true;
                            stack.push_back({nx, ny});
                        }
                    }
                }
            }
        }
    }
    return count;
}

TEST(Textures, HaveTheirSizesAndColourZeroOnlyWhereTheRaySeesThrough)
{
    for (const TextureCase& c : kCases) {
        SCOPED_TRACE("texture " + std::to_string(c.number));
        const tools::Image t = tools::drawTexture(c.number);
        ASSERT_EQ(t.width, c.columns);
        ASSERT_EQ(t.height, c.rows);
        const auto zeros = std::count(t.pixels.begin(), t.pixels.end(), tools::kSeeThrough);
        const double share = static_cast<double>(zeros) / static_cast<double>(t.pixels.size());
        switch (c.seeThrough) {
        case SeeThrough::None: EXPECT_EQ(zeros, 0); break;
        case SeeThrough::Grille:
        case SeeThrough::Pattern:
            // Many separate gaps in one piece of solid work that holds together.
            EXPECT_GT(share, 0.2);
            EXPECT_LT(share, 0.8);
            // Gaps join only edge to edge, while solid texels also join at corners. A one-texel
            // diagonal bar therefore counts as one piece and still parts the gaps on its two
            // sides.
            EXPECT_GE(regions(t, true, false), 8);
            EXPECT_EQ(regions(t, false, true), 1);
            break;
        case SeeThrough::MirrorFrame:
            for (int y = 0; y < t.height; ++y) {
                for (int x = 0; x < t.width; ++x) {
                    // Distance to the nearest edge, 0 on the border itself: texel (5, 60) of a 64
                    // by 64 image gives min(5, 60, 58, 3) = 3.
                    const int ring = std::min({x, y, t.width - 1 - x, t.height - 1 - y});
                    if (ring < tools::kMirrorFrame) {
                        ASSERT_NE(t.at(x, y), tools::kSeeThrough) << "frame texel " << x << ", " << y;
                    } else {
                        ASSERT_EQ(t.at(x, y), tools::kSeeThrough) << "interior texel " << x << ", " << y;
                    }
                }
            }
            break;
        }
    }
}

TEST(Textures, UseOnlyTheMaterialRampsBesideColourZero)
{
    for (const TextureCase& c : kCases) {
        SCOPED_TRACE("texture " + std::to_string(c.number));
        const tools::Image t = tools::drawTexture(c.number);
        for (uint8_t texel : t.pixels) {
            // Colours 1 to 15 fail here. The conversion to int makes the message show a number
            // instead of a character.
            ASSERT_TRUE(texel == tools::kSeeThrough || texel >= 16) << "text colour " << int{texel};
            // The plain floor and sky own theirs, so that an imported texture, which never holds
            // them, can stand in for any of ours colour for colour.
            ASSERT_NE(texel, tools::kPlainFloorColour);
            ASSERT_NE(texel, tools::kPlainSkyColour);
        }
    }
}

TEST(Textures, FloorTilesSeamlesslyBothWays)
{
    const tools::Palette palette = tools::gamePalette();
    // The returned lambda holds the image by reference, so the image has to outlive the seamRatio
    // calls. The weights add up to 1, which keeps the brightness in the range of the palette's
    // channels.
    const auto brightnessOf = [&](const tools::Image& image) {
        return [&palette, &image](int x, int y) {
            const tools::Rgb c = palette[image.at(x, y)];
            return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        };
    };
    const tools::Image floor = tools::drawTexture(tools::kFloor);
    EXPECT_LT(tooltest::seamRatio(64, 64, brightnessOf(floor), true), tooltest::kSeamless);
    EXPECT_LT(tooltest::seamRatio(64, 64, brightnessOf(floor), false), tooltest::kSeamless);
    // The measure does see a seam: the floor cut off after 48 columns.
    EXPECT_GT(tooltest::seamRatio(48, 64, brightnessOf(floor), true), tooltest::kSeamless);
}

TEST(Textures, AreTheSameOnEveryDrawing)
{
    for (const TextureCase& c : kCases) {
        EXPECT_EQ(tools::drawTexture(c.number).pixels, tools::drawTexture(c.number).pixels) << c.number;
    }
    // The count itself is already out of range and has to throw instead of giving an image.
    EXPECT_THROW(tools::drawTexture(tools::kTextureCount), std::out_of_range);
}

}   // namespace
