#include <cstring>

#include <gtest/gtest.h>

#include "tests/common/program.h"
#include "world/grid.h"

namespace {

// The fields are packed: gtest takes its arguments by reference, so hand it copies.
uint16_t kindOf(const WallFace& face)
{
    return face.kind;
}
uint32_t linkOf(const MapCell& cell)
{
    return cell.objectLink;
}

struct FaceCase {
    uint8_t code;
    uint16_t kind;
    uint8_t texture;
};

TEST(SetFace, KindAndTextureOfACode)
{
    // clang-format off
    const FaceCase cases[] = {
        {0x00, 0x00, 0xFF},   // open; the texture byte wraps
        {0x09, 0x00, 0x08},   // open, although texture 8 exists
        {0x01, 0x81, 0x00},
        {0x03, 0x02, 0x02},   // passable see-through
        {0x07, 0x83, 0x06},   // mirror
        {0x0B, 0x81, 0x0A},
        {0x0C, 0x00, 0x0B},   // types 12 and up are open
        {0x83, 0x02, 0x82},   // passable see-through, texture 2 mirrored
        {0x8A, 0x81, 0x89},   // solid blocking, texture 9 mirrored
        {0x86, 0x82, 0x85},   // blocking see-through, texture 5 mirrored
        {0xFF, 0x00, 0xFE},
    };
    // clang-format on
    for (const FaceCase& c : cases) {
        WallFace face{0x55, 0x5555};
        setFace(face, c.code);
        EXPECT_EQ(kindOf(face), c.kind) << "code " << int(c.code);
        EXPECT_EQ(face.texture, c.texture) << "code " << int(c.code);
    }
}

// The world built on the state the program starts from: a zero-filled grid.
class BuiltWorld : public kit::ProgramTest {
protected:
    void SetUp() override { buildWorld(); }
};

TEST_F(BuiltWorld, EveryCellOutsideTheLevelIsOpen)
{
    EXPECT_EQ(levelWidth, 10);
    EXPECT_EQ(levelHeight, 10);
    for (int y = 0; y < kGridSize; ++y) {
        for (int x = 0; x < kGridSize; ++x) {
            if (x < 10 && y < 10) {
                continue;
            }
            EXPECT_EQ(kindOf(worldGrid[y][x].faceY), WallKind::Open) << x << "," << y;
            EXPECT_EQ(kindOf(worldGrid[y][x].faceX), WallKind::Open) << x << "," << y;
            EXPECT_EQ(worldGrid[y][x].faceY.texture, 0) << x << "," << y;
        }
    }
}

struct ListedFace {
    int x, y;
    bool onX;   // faceX, else faceY
    uint16_t kind;
    uint8_t texture;
};

TEST_F(BuiltWorld, ListedFaces)
{
    // clang-format off
    const ListedFace faces[] = {
        {9, 0, false, 0x00, 0xFF},   // outside the room
        {9, 9, true, 0x00, 0xFF},    // outside the room
        {2, 7, true, 0x81, 0x0A},    // code 0B
        {6, 5, true, 0x83, 0x06},    // mirror, code 07
        {4, 6, false, 0x82, 0x04},   // the flickering face, code 05
        {1, 0, false, 0x83, 0x06},   // the three mirrors on Y = 0
        {3, 0, false, 0x83, 0x06},
        {1, 3, false, 0x02, 0x82},   // passable, mirrored, code 83
        {2, 4, false, 0x00, 0xFF},
        {7, 4, false, 0x81, 0x89},   // code 8A
        {8, 6, true, 0x82, 0x85},    // code 86
        {6, 8, true, 0x02, 0x02},    // code 03
        {4, 0, true, 0x81, 0x07},    // the scrolling texture, code 08
    };
    // clang-format on
    for (const ListedFace& f : faces) {
        const MapCell& cell = worldGrid[f.y][f.x];
        const WallFace& face = f.onX ? cell.faceX : cell.faceY;
        EXPECT_EQ(kindOf(face), f.kind) << (f.onX ? "faceX " : "faceY ") << f.x << "," << f.y;
        EXPECT_EQ(face.texture, f.texture) << (f.onX ? "faceX " : "faceY ") << f.x << "," << f.y;
    }
}

TEST_F(BuiltWorld, TheRoomIsClosed)
{
    for (int i = 0; i <= 8; ++i) {
        for (int line : {0, 9}) {
            const WallFace& onX = worldGrid[i][line].faceX;
            const WallFace& onY = worldGrid[line][i].faceY;
            EXPECT_NE(kindOf(onX), WallKind::Open) << "X = " << line << " row " << i;
            EXPECT_NE(kindOf(onX) & WallKind::Blocking, 0) << "X = " << line << " row " << i;
            EXPECT_NE(kindOf(onY), WallKind::Open) << "Y = " << line << " column " << i;
            EXPECT_NE(kindOf(onY) & WallKind::Blocking, 0) << "Y = " << line << " column " << i;
        }
    }
}

TEST(BuildWorld, WritesOnlyTheLevelAndClearsTheSpares)
{
    std::memset(worldGrid, 0xAA, sizeof(worldGrid));
    buildWorld();
    for (int y = 0; y < kGridSize; ++y) {
        for (int x = 0; x < kGridSize; ++x) {
            const MapCell& cell = worldGrid[y][x];
            if (x < 10 && y < 10) {
                WallFace expectY{};
                WallFace expectX{};
                setFace(expectY, levelCodes[y][x]);
                setFace(expectX, levelCodes[y][10 + x]);
                EXPECT_EQ(kindOf(cell.faceY), kindOf(expectY)) << x << "," << y;
                EXPECT_EQ(cell.faceY.texture, expectY.texture) << x << "," << y;
                EXPECT_EQ(kindOf(cell.faceX), kindOf(expectX)) << x << "," << y;
                EXPECT_EQ(cell.faceX.texture, expectX.texture) << x << "," << y;
                EXPECT_EQ(cell.spareFaces[0].texture, 0);
                EXPECT_EQ(cell.spareFaces[1].texture, 0);
                EXPECT_EQ(linkOf(cell), 0u);
            } else {
                EXPECT_EQ(kindOf(cell.faceX), 0xAAAA) << x << "," << y;
                EXPECT_EQ(linkOf(cell), 0xAAAAAAAAu) << x << "," << y;
            }
        }
    }
    std::memset(worldGrid, 0, sizeof(worldGrid));
}

}   // namespace
