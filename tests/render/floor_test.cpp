#include "render/floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/kernels.h"
#include "render/sky.h"
#include "tests/render/kernel_cases.h"
#include "tests/render/scene.h"
#include "world/player.h"
#include "world/state.h"

namespace {

using scene::cells;

class FloorTest : public testing::Test {
protected:
    // The scene starts the program's state afresh, with no floor or sky shown and the eye at
    // 0x8000; the row tables count as built.
    void SetUp() override
    {
        lastEyeHeight = eyeHeight;
        // A sky block of our own: each offset holds a value of its own row and column.
        sky.resize(65536);
        for (size_t i = 0; i < sky.size(); ++i) {
            sky[i] = static_cast<uint8_t>((i >> 8) * 3 + (i & 0xFF) * 5);
        }
        skyBase = sky.data();
        skyOrigin = 0;
        column.assign(200, 0xEE);
        drawTarget = {column.data(), 1};
        floorLimit = 199;
        skyLimit = 0;
    }

    // A face covering rows top .. bottom, as drawFloorAndSky sees it.
    static WallSlice face(int16_t top, int16_t bottom)
    {
        WallSlice slice(0x01, 0);
        slice.topRow = top;
        slice.bottomRow = bottom;
        return slice;
    }

    scene::Scene s{320, 200};
    std::vector<uint8_t> sky;
    std::vector<uint8_t> column;
};

TEST_F(FloorTest, RowTableFromTheEyeHeight)
{
    displayFlags = kShowFloor;
    lastEyeHeight = eyeHeight - 1;
    updateEyeHeight();
    EXPECT_EQ(rowDistance[100], fixedDiv(0x8000, 102));
    EXPECT_EQ(rowDistance[99], fixedDiv(0x80000 + 0x8000, 102));
    EXPECT_EQ(rowDistance[101], fixedDiv(0x8000, 204));
    EXPECT_EQ(rowDistance[0], fixedDiv(0x88000, 100 * 102));
    EXPECT_EQ(rowDistance[199], fixedDiv(0x8000, 100 * 102));
}

TEST_F(FloorTest, NoRebuildWhileBothAreOffAndAForcedOneWhenSwitchedOn)
{
    rowDistance[150] = 0x1234;
    eyeHeight = 0x6000;
    updateEyeHeight();
    EXPECT_EQ(rowDistance[150], 0x1234);
    EXPECT_EQ(rowsAboveEye, fixedMul(rowsPerUnit, 0x6000));
    // Switching one on forces the update, as the key handling does.
    displayFlags = kShowSky;
    lastEyeHeight = eyeHeight - 1;
    updateEyeHeight();
    EXPECT_EQ(rowDistance[150], fixedDiv(0x10000 - 0x6000, 51 * 102));
}

TEST_F(FloorTest, FirstFaceFillsToTheWindowEdges)
{
    WallSlice slice = face(80, 120);
    drawFloorAndSky(slice);
    for (int r = 0; r < 200; ++r) {
        const uint8_t expected = r < 80 ? kPlainSky : (r > 120 ? kPlainFloor : 0xEE);
        EXPECT_EQ(column[r], expected) << r;
    }
    EXPECT_EQ(floorLimit, 120);
    EXPECT_EQ(skyLimit, 80);

    // A farther face fills only between the limits: its own outermost rows stay open.
    WallSlice farther = face(90, 110);
    column.assign(200, 0xEE);
    drawFloorAndSky(farther);
    for (int r = 0; r < 200; ++r) {
        const bool filled = (r >= 80 && r < 90) || (r > 110 && r <= 120);
        EXPECT_EQ(column[r] != 0xEE, filled) << r;
    }
    EXPECT_EQ(floorLimit, 110);
    EXPECT_EQ(skyLimit, 90);
}

TEST_F(FloorTest, RunsThatAreEmptyOrUnreasonableAreSkipped)
{
    struct Case {
        int16_t floorLimit, skyLimit, top, bottom;
    };
    // clang-format off
    const Case cases[] = {
        {120, 80, 80, 120},    // bottomRow == floorLimit, topRow == skyLimit: n = 0
        {120, 80, 60, 140},    // a nearer face's rows: n < 0
        {199, 0, 250, -1},     // n = viewHeight on both sides
        {50, 0, 201, -10},     // safety: foot above the window's top, top below its bottom
    };
    // clang-format on
    for (const Case& c : cases) {
        column.assign(200, 0xEE);
        floorLimit = c.floorLimit;
        skyLimit = c.skyLimit;
        WallSlice slice = face(c.top, c.bottom);
        drawFloorAndSky(slice);
        EXPECT_EQ(column, std::vector<uint8_t>(200, 0xEE)) << c.top << " " << c.bottom;
        EXPECT_EQ(floorLimit, c.floorLimit);
        EXPECT_EQ(skyLimit, c.skyLimit);
    }
}

TEST_F(FloorTest, TexelsOfAPointOnTheFloorAndOnTheSky)
{
    displayFlags = kShowFloor | kShowSky;
    lastEyeHeight = eyeHeight - 1;
    updateEyeHeight();
    // The first floor row (101) and the last sky row (99) both reach (2.5, 7.25).
    columnDirX[0] = cells(0.5);
    columnDirY[0] = cells(0.25);
    rowDistance[100] = 0x10000;
    rowDistance[99] = 0x10000;
    splitRowDistances();
    eyeX = cells(2.0);
    eyeY = cells(7.0);
    skyOrigin = 0x1234;
    WallSlice slice = face(100, 100);
    drawFloorAndSky(slice);
    EXPECT_EQ(column[101], floorTexture[32 * 64 + 16]);
    EXPECT_EQ(column[101], scene::texel(8, 32, 16));
    EXPECT_EQ(column[99], sky[0x1234 + 10 * 256 + 29]);

    // Seen in a mirror across x, the direction's x runs the other way: (1.5, 7.25).
    floorLimit = 199;
    skyLimit = 0;
    mirroredX = 1;
    drawFloorAndSky(slice);
    EXPECT_EQ(column[101], scene::texel(8, 32, 16));   // the fraction of 1.5 is that of 2.5
    EXPECT_EQ(column[99], sky[0x1234 + 6 * 256 + 29]);
}

TEST_F(FloorTest, SkyOffsetsWrapInsideTheBlock)
{
    displayFlags = kShowSky;
    lastEyeHeight = eyeHeight - 1;
    updateEyeHeight();
    rowDistance[0] = 0;
    splitRowDistances();
    eyeX = cells(63.75);   // image row 255
    eyeY = cells(0.5);     // image column 2
    skyOrigin = 0xFFFF;
    WallSlice slice = face(1, 199);
    drawFloorAndSky(slice);
    EXPECT_EQ(column[0], sky[static_cast<uint16_t>(0xFFFF + 255 * 256 + 2)]);
}

TEST_F(FloorTest, NegativeCoordinatesTileLikePositiveOnes)
{
    displayFlags = kShowFloor;
    lastEyeHeight = eyeHeight - 1;
    updateEyeHeight();
    rowDistance[100] = 0;
    splitRowDistances();
    eyeX = cells(-0.5);    // fraction 0.5: texture column 32
    eyeY = cells(-0.75);   // fraction 0.25: row 16
    WallSlice slice = face(100, 100);
    drawFloorAndSky(slice);
    EXPECT_EQ(column[101], scene::texel(8, 32, 16));
}

// Every kernel this processor has, each held to fixedMul itself: runs of every length from one
// row up, rows one byte apart (the tile's columns) or further, whole or in open pieces.
class FloorKernels : public FloorTest, public testing::WithParamInterface<Kernel> {
protected:
    void SetUp() override
    {
        FloorTest::SetUp();
        if (!kernelAvailable(GetParam())) {
            GTEST_SKIP() << kit::lacking(GetParam());
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Floor, FloorKernels, testing::ValuesIn(kKernels), kit::kernelCaseName);

TEST_P(FloorKernels, EveryTexelAsFixedMulPicksIt)
{
    const kit::KernelScope kernel(GetParam());
    displayFlags = kShowFloor | kShowSky;
    std::mt19937 random(99);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    // Distances of any size, and every other four runs only those whose halves the plain
    // kernel's 16-bit sky takes (high = (d + 0x8000) >> 16 below 0x2000), as real rows are.
    std::uniform_int_distribution<int32_t> distance(0, 0x7FFFFFFF);
    std::uniform_int_distribution<int32_t> nearDistance(0, 0x1FFF7FFF);
    std::uniform_int_distribution<int32_t> shortDir(-32768, 32767);
    std::uniform_int_distribution<int> row(0, 199);
    constexpr uint8_t kUntouched = 0xEE;
    for (int run = 0; run < 800; ++run) {
        // Ray directions are short; longer ones take the wide path.
        const bool wide = run % 4 == 3;
        columnDirX[0] = wide ? any(random) : shortDir(random);
        columnDirY[0] = wide ? any(random) : shortDir(random);
        mirroredX = static_cast<int16_t>(run & 1);
        mirroredY = static_cast<int16_t>((run >> 1) & 1);
        eyeX = any(random);
        eyeY = any(random);
        skyOrigin = static_cast<uint16_t>(any(random));
        const bool near = (run / 4) % 2 == 1;
        for (int r = 0; r < 200; ++r) {
            rowDistance[r] = (near ? nearDistance(random) : distance(random)) >> (r % 16);
        }
        if (near) {
            rowDistance[row(random)] = 0x1FFF7FFF;   // the farthest such
        }
        splitRowDistances();
        // The face covers rows top .. bottom (none where bottom is top - 1); the floor runs from
        // bottom + 1 to row 199, the sky from row 0 to top - 1, each one to 199 rows long.
        int top = row(random);
        int bottom = row(random);
        if (bottom < top - 1) {
            std::swap(top, bottom);
        }
        top = std::max(top, 1);
        bottom = std::min(bottom, 198);
        const int stride = run % 3 == 2 ? 3 : 1;
        std::vector<uint8_t> rows(200 * static_cast<size_t>(stride), kUntouched);
        drawTarget = {rows.data(), static_cast<int16_t>(stride)};
        floorLimit = 199;
        skyLimit = 0;
        // Half the runs in open pieces: spans of random lengths, some rows shut between them.
        const bool open = run % 2 == 1;
        std::vector<bool> drawn(200, !open);
        if (open) {
            openRows->count = 0;
            for (int r = row(random) % 8; r < 200;) {
                const int last = std::min(199, r + row(random) % 24);
                openRows->spans[openRows->count++] = {static_cast<int16_t>(r), static_cast<int16_t>(last)};
                std::fill(drawn.begin() + r, drawn.begin() + last + 1, true);
                r = last + 2 + row(random) % 6;
            }
        }
        WallSlice slice = face(static_cast<int16_t>(top), static_cast<int16_t>(bottom));
        if (open) {
            drawFloorAndSkyOpen(slice);
        } else {
            drawFloorAndSky(slice);
        }
        const Fixed dirX = mirroredX != 0 ? -columnDirX[0] : columnDirX[0];
        const Fixed dirY = mirroredY != 0 ? -columnDirY[0] : columnDirY[0];
        for (int r = 0; r < 200; ++r) {
            const uint8_t got = rows[static_cast<size_t>(r * stride)];
            if (!drawn[r] || (r >= top && r <= bottom)) {
                ASSERT_EQ(got, kUntouched) << "run " << run << " row " << r;
                continue;
            }
            const Fixed d = rowDistance[r < top ? r : r - 1];
            const uint32_t x = static_cast<uint32_t>(eyeX) + static_cast<uint32_t>(fixedMul(d, dirX));
            const uint32_t y = static_cast<uint32_t>(eyeY) + static_cast<uint32_t>(fixedMul(d, dirY));
            const uint8_t expected =
                r < top
                    ? sky[static_cast<uint16_t>(skyOrigin + ((x >> 14) & 0xFF) * 256 + ((y >> 14) & 0xFF))]
                    : floorTexture[((x & 0xFFFF) >> 10) * 64 + ((y & 0xFFFF) >> 10)];
            ASSERT_EQ(got, expected) << "run " << run << " row " << r;
        }
        // The bytes between the rows stay as they were.
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(i % static_cast<size_t>(stride) == 0 || rows[i] == kUntouched) << "run " << run;
        }
    }
}

}   // namespace
