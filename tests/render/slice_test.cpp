/*
 * Tests a wall slice from its face code to the rows it covers on the screen. A slice takes its
 * texture and texture position from the code, project() then turns a scale into edges and rows,
 * and drawWallColumn() paints them. The projection also depends on globals such as viewHeight,
 * rowsPerUnit and rowsAboveEye, which the tests set by hand or through updateEyeHeight() before
 * they project.
 */
#include "render/slice.h"

#include <gtest/gtest.h>

#include <vector>

#include "raycast/view.h"
#include "render/drawers.h"
#include "resources/resource.h"
#include "tests/render/scene.h"
#include "world/player.h"
#include "world/state.h"

namespace {

using scene::Scene;

// Bit 7 of the code mirrors: the position is negated in 16 bits, so 0x4000 becomes 0xC000 and 0
// stays 0. The low seven bits are the number, kept whole in textureNumber but wrapped to the table
// for the pointer: 13 picks entry 2 of 11, and 127 picks entry 6.
TEST(WallSlice, TextureAndPositionFromTheCode)
{
    Scene s;
    struct Case {
        uint8_t code;
        uint16_t position;
        int texture;
        uint16_t texturePosition;
    };
    // clang-format off
    const Case cases[] = {
        {0x05, 0x4000, 5, 0x4000},
        {0x85, 0x4000, 5, 0xC000},
        {0x85, 0x0000, 5, 0x0000},
        {0x0D, 0x1234, 13 % scene::kTextureCount, 0x1234},
        {0xFF, 0x0001, 127 % scene::kTextureCount, 0xFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        const WallSlice slice(c.code, c.position);
        EXPECT_EQ(slice.textureNumber, c.code & 0x7F);
        EXPECT_EQ(slice.texture, resTab->res[c.texture]) << int(c.code);
        EXPECT_EQ(slice.texturePosition, c.texturePosition) << int(c.code);
    }
}

// The texel column a solid slice shows (the table's solid textures hold 1 + u).
int columnShown(uint8_t code, uint16_t position)
{
    std::vector<uint8_t> column(200, 0);
    drawTarget = {column.data(), 1};
    WallSlice slice(code, position);
    slice.project(0x10000);
    drawWallColumn(slice);
    // Row 100 is the middle of the 200-row window. Had it not been drawn, the result would be -1,
    // which no case expects.
    return column[100] - 1;
}

TEST(WallSlice, MirroredCodesMirrorTheColumn)
{
    Scene s;
    struct Case {
        uint16_t position;
        int column, mirrored;
    };
    // A column is 0x400 wide. 0x1100 lies inside column 4 and its negative 0xEF00 in column 59,
    // but 0x1000 is exactly on an edge and its negative 0xF000 starts column 60.
    const Case cases[] = {{0x1100, 4, 59}, {0x1000, 4, 60}, {0x0000, 0, 0}, {0xFFFF, 63, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(columnShown(0x01, c.position), c.column) << c.position;
        EXPECT_EQ(columnShown(0x81, c.position), c.mirrored) << c.position;
    }
}

// The top row is the top edge rounded up, and the bottom row is the last one that starts before
// the bottom edge. With 40 rows above the horizon at 100, the edges are 60 and 100, which gives
// rows 60 to 99. In the last case half of 321 rows ends at 260.5, so row 260 is still covered. A
// bottom row above the top row means an empty slice.
TEST(WallSliceProject, RowsFromTheEdges)
{
    Scene s(320, 200);
    struct Case {
        int16_t height;
        Fixed rowsPer, rowsAbove, scale;
        int16_t topRow, bottomRow;
    };
    // clang-format off
    const Case cases[] = {
        {200, 40 << 16, 40 << 16, 0x10000, 60, 99},            // top exactly on row 60
        {200, 40 << 16, (40 << 16) - 1, 0x10000, 61, 100},     // 1/65536 below it
        {201, 321 << 16, 0, 0, 100, 99},                       // odd height: the middle row
        {200, 321 << 16, 0, 0, 100, 99},                       // scale 0 covers no row
        {200, 321 << 16, 0, 0x8000, 100, 260},                 // eye level with the tops
    };
    // clang-format on
    for (const Case& c : cases) {
        viewHeight = c.height;
        rowsAboveEye = c.rowsAbove;
        rowsPerUnit = c.rowsPer;
        WallSlice slice(0x01, 0);
        slice.project(c.scale);
        EXPECT_EQ(slice.topRow, c.topRow) << c.rowsAbove;
        EXPECT_EQ(slice.bottomRow, c.bottomRow) << c.rowsAbove;
        EXPECT_FALSE(slice.tall);
    }
}

TEST(WallSliceProject, EyeAtTheWallTopsPutsEveryTopOnTheHorizon)
{
    Scene s(320, 200);
    eyeHeight = 0;
    // Has to differ from eyeHeight, or updateEyeHeight() would leave rowsAboveEye as it was.
    lastEyeHeight = 1;
    updateEyeHeight();
    EXPECT_EQ(rowsAboveEye, 0);
    for (const Fixed scale : {0x100, 0x8000, 0x10000, 0x400000}) {
        WallSlice slice(0x01, 0);
        slice.project(scale);
        EXPECT_EQ(slice.aboveHorizon, 0);
        EXPECT_EQ(slice.topEdge, 100 << 16);
        EXPECT_EQ(slice.topRow, 100);
    }
}

TEST(WallSliceProject, TallSlicesKeepTheirRowsJustOutsideTheWindow)
{
    Scene s(400, 300);
    // A Fixed row value holds 32767 rows: at the cap, 809 rows per unit make 51782.
    for (const int32_t eye : {0, 0x4000, 0x8000, 0xFFFF}) {
        eyeHeight = eye;
        lastEyeHeight = eye - 1;
        updateEyeHeight();
        // The scales run from 48 to 64. Even the smallest makes 48 x 809 = 38832 rows, too many
        // for a Fixed.
        for (const Fixed scale : {0x300000, 0x380000, 0x3FFFFF, 0x400000}) {
            WallSlice slice(0x01, 0x8000);
            slice.project(scale);
            ASSERT_TRUE(slice.tall) << scale;
            EXPECT_GE(slice.topRow, -1);
            EXPECT_LE(slice.bottomRow, viewHeight);
            // The foot stays below the horizon, the top above it.
            EXPECT_GE(slice.bottomRow, 149);
            EXPECT_LE(slice.topRow, 150);
        }
    }
    // Below the limit the rows are the plain 16-bit truncations.
    eyeHeight = 0x8000;
    lastEyeHeight = 0;
    updateEyeHeight();
    WallSlice slice(0x01, 0x8000);
    // Scale 32 makes about 25900 rows, which still fits. Half of them lie above the horizon, so
    // the top is near row -12800.
    slice.project(0x200000);
    EXPECT_FALSE(slice.tall);
    EXPECT_EQ(slice.topRow, static_cast<int16_t>((slice.topEdge + 0xFFFF) >> 16));
    EXPECT_EQ(slice.bottomRow, static_cast<int16_t>((slice.bottomEdge - 1) >> 16));
    EXPECT_LT(slice.topRow, -10000);
}

TEST(UpdateEyeHeight, OnlyWhenTheEyeMoved)
{
    Scene s(320, 200);
    eyeHeight = 0x8000;
    lastEyeHeight = 0x8000;
    // A value the function would not compute, so its survival shows that nothing was recalculated.
    rowsAboveEye = 5;
    updateEyeHeight();
    EXPECT_EQ(rowsAboveEye, 5);
    eyeHeight = 0x6000;
    updateEyeHeight();
    EXPECT_EQ(lastEyeHeight, 0x6000);
    EXPECT_EQ(rowsAboveEye, fixedMul(rowsPerUnit, 0x6000));
}

}   // namespace
