/*
 * Exercises the view window: how its size is clamped, where it lands in video memory, which
 * projection constants follow from its width, and what a pending change does. State is shared
 * through globals, so a test writes the size or request variables first, runs the set-up or the
 * change check, and then reads the results back. The Scene built at the start of each test
 * supplies the 320x200 mode and the emulated planes. Screen clearing is detected by filling the
 * planes with a marker beforehand.
 */
#include "raycast/view.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/video.h"
#include "platform/pc.h"
#include "tests/render/scene.h"
#include "world/player.h"
#include "world/state.h"

namespace {

using scene::Scene;

TEST(ViewWindow, ShrinksAndGrowsIn320x200WithinItsLimits)
{
    Scene s(320, 200);
    std::vector<int> widths;
    std::vector<int> heights;
    for (int i = 0; i < 17; ++i) {
        // The step is a sixteenth of the screen, 20 columns and 12 rows here. setupView clamps the
        // globals in place, so each pass starts from the clamped size, not from the raw
        // difference.
        viewWidth = static_cast<int16_t>(viewWidth - (screenWidth >> 4));
        viewHeight = static_cast<int16_t>(viewHeight - (screenHeight >> 4));
        setupView();
        widths.push_back(viewWidth);
        heights.push_back(viewHeight);
    }
    std::vector<int> shrunkWidths;
    for (int w = 300; w >= 20; w -= 20) {
        shrunkWidths.push_back(w);
    }
    // Fifteen steps bring the width from 320 to 20; the next two would give 0 and -10, and both
    // are held at 10.
    shrunkWidths.insert(shrunkWidths.end(), {10, 10});
    std::vector<int> shrunkHeights;
    for (int h = 188; h >= 8; h -= 12) {
        shrunkHeights.push_back(h);
    }
    // The 17th step would take the height from 8 to -4, and it stops at 6.
    shrunkHeights.push_back(6);
    EXPECT_EQ(widths, shrunkWidths);
    EXPECT_EQ(heights, shrunkHeights);

    widths.clear();
    heights.clear();
    for (int i = 0; i < 17; ++i) {
        viewWidth = static_cast<int16_t>(viewWidth + (screenWidth >> 4));
        viewHeight = static_cast<int16_t>(viewHeight + (screenHeight >> 4));
        setupView();
        widths.push_back(viewWidth);
        heights.push_back(viewHeight);
    }
    std::vector<int> grownWidths;
    // Growth starts from the clamped 10, so the widths run 30, 50 and so on to 310, off the
    // multiples of 20 seen while shrinking, until 330 is cut to 320.
    for (int w = 30; w <= 310; w += 20) {
        grownWidths.push_back(w);
    }
    grownWidths.insert(grownWidths.end(), {320, 320});
    std::vector<int> grownHeights;
    for (int h = 18; h <= 198; h += 12) {
        grownHeights.push_back(h);
    }
    grownHeights.insert(grownHeights.end(), {200});
    EXPECT_EQ(widths, grownWidths);
    EXPECT_EQ(heights, grownHeights);
}

TEST(ViewWindow, IsCentredOnAByteBoundary)
{
    struct Case {
        int16_t width, height;
        int top, leftByte;
    };
    // clang-format off
    const Case cases[] = {
        {310, 200, 0, 1},   // pixel column 4, not 5
        {320, 188, 6, 0},
        {320, 8, 96, 0},
        {10, 6, 97, 38},
    };
    // clang-format on
    Scene s(320, 200);
    for (const Case& c : cases) {
        s.setWindow(c.width, c.height);
        // A row takes 80 byte offsets, each holding four pixels. For 10x6 the left margin is 155
        // pixels, which rounds down to byte 38, and the top is row 97, giving 97 * 80 + 38 = 7798.
        EXPECT_EQ(windowOrigin, c.top * 80 + c.leftByte) << c.width << "x" << c.height;
    }
}

TEST(ViewWindow, ProjectionConstants)
{
    struct Case {
        int16_t width;
        Fixed pixelSize, planeDistance, rowsPerUnit, firstColumnOffset;
    };
    // clang-format off
    const Case cases[] = {
        {256, 128, 0x6000, 0x2000000, -0x4000},
        {320, 102, 24480, 42107522, -16320},
    };
    // clang-format on
    Scene s(320, 200);
    for (const Case& c : cases) {
        s.setMode(c.width, 200);
        EXPECT_EQ(pixelSize, c.pixelSize);
        EXPECT_EQ(planeDistance, c.planeDistance);
        EXPECT_EQ(rowsPerUnit, c.rowsPerUnit);
        EXPECT_EQ(firstColumnOffset, c.firstColumnOffset);
        // For width 320 the offsets run from -16320 to -16320 + 319 * 102 = 16218, so column 160
        // sits exactly at 0 and the right edge stays one step short of the mirrored left edge.
        const Fixed lastOffset = firstColumnOffset + (viewWidth - 1) * pixelSize;
        EXPECT_LT(firstColumnOffset, 0);
        EXPECT_LT(lastOffset, -firstColumnOffset);
    }
}

// Every offset of the window in every plane set to value (offset 0xFFFF included).
void fillAllPlanes(uint8_t value)
{
    selectPlanes(0x0F);
    // The counter is wider than the offset because a 16-bit one would wrap after 0xFFFF and the
    // loop would never end.
    for (uint32_t o = 0; o <= 0xFFFF; ++o) {
        platform::videoStore(static_cast<uint16_t>(o), value);
    }
}

TEST(CheckViewChange, BlanksBothPagesAndForcesTheTableUpdates)
{
    Scene s(320, 200);
    playerAngle = 0x1234;
    eyeHeight = 0x4000;
    // Starting with the remembered values equal to the current ones means the differences checked
    // below can only come from checkViewChange.
    lastPlayerAngle = playerAngle;
    lastEyeHeight = eyeHeight;
    fillAllPlanes(0x55);
    viewWidth = 200;
    viewChanged = 1;
    checkViewChange();
    EXPECT_EQ(viewChanged, 0);
    EXPECT_EQ(viewWidth, 200);
    // One less than the current angle, so the next comparison sees a change even though the player
    // has not turned.
    EXPECT_EQ(lastPlayerAngle, 0x1233);
    EXPECT_EQ(lastEyeHeight, 0x3FFF);
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = s.machine.plane(p);
        int nonZero = 0;
        // Stops before 0xFFFF: the clear leaves that last byte alone, and its marker is checked
        // separately.
        for (uint32_t o = 0; o < 0xFFFF; ++o) {
            nonZero += plane[o] != 0;
        }
        EXPECT_EQ(nonZero, 0) << "plane " << p;
        EXPECT_EQ(plane[0xFFFF], 0x55) << "plane " << p;
    }
}

TEST(CheckViewChange, AppliesTheStepsTheKeysAskedFor)
{
    const struct {
        int16_t steps;
        int16_t width, height;
    } cases[] = {{-1, 220, 138}, {+1, 260, 162}, {0, 240, 150}, {+2, 280, 174}};
    Scene s(320, 200);   // a step is 20 columns and 12 rows
    for (const auto& c : cases) {
        // Reset for each case, since the previous one left its own size in the globals. Two steps
        // up give 240 + 2 * 20 = 280 and 150 + 2 * 12 = 174.
        viewWidth = 240;
        viewHeight = 150;
        viewSizeSteps = c.steps;
        viewChanged = 1;
        checkViewChange();
        EXPECT_EQ(viewWidth, c.width) << c.steps;
        EXPECT_EQ(viewHeight, c.height) << c.steps;
        // The request is used up, so a later change does not apply the same steps again.
        EXPECT_EQ(viewSizeSteps, 0);
    }
}

TEST(CheckViewChange, DoesNothingWithoutAChange)
{
    Scene s(320, 200);
    playerAngle = 0x1234;
    lastPlayerAngle = playerAngle;
    lastEyeHeight = eyeHeight;
    fillAllPlanes(0x55);
    viewWidth = 200;
    viewChanged = 0;
    checkViewChange();
    EXPECT_EQ(viewWidth, 200);   // no set-up ran
    EXPECT_EQ(lastPlayerAngle, playerAngle);
    EXPECT_EQ(lastEyeHeight, eyeHeight);
    for (int p = 0; p < 4; ++p) {
        // Two sample offsets per plane are enough here, as the clear would have zeroed both.
        EXPECT_EQ(s.machine.plane(p)[0], 0x55);
        EXPECT_EQ(s.machine.plane(p)[0x8000], 0x55);
    }
}

}   // namespace
