#include "raycast/rays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raycast/view.h"
#include "render/floor.h"
#include "render/slice.h"
#include "tests/render/scene.h"
#include "world/player.h"

namespace {

using scene::cells;
using scene::Scene;

// What the walk of one column met, in order.
struct Hit {
    const WallFace* face;
    Fixed scale;
    uint16_t position;
    int16_t mirrorDepth;
    int16_t mirroredX;
    Fixed rayX;
    Fixed eyeX;
    bool behind;   // behind a see-through face met on the screen: drawn into its open rows
};

std::vector<Hit> hits;
int16_t watchedColumn = 0;

void recordHit(const WallFace& face, Fixed scale, uint16_t position)
{
    if (currentColumn == watchedColumn) {
        hits.push_back({&face, scale, position, mirrorDepth, mirroredX, rayX, eyeX, behindSeeThrough == 1});
    }
}

class WalkTest : public testing::Test {
protected:
    void SetUp() override
    {
        hits.clear();
        watchedColumn = 160;
        hitObserver = recordHit;
    }

    Scene s{320, 200};
};

TEST_F(WalkTest, StartPoseMeetsTheWallBehindTheFirstCell)
{
    s.setPose(cells(2.75), cells(7.5), 0x8000);
    s.frame();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].face, &worldGrid[7][2].faceX);
    EXPECT_EQ(worldGrid[7][2].faceX.texture, 0x0A);
    EXPECT_EQ(hits[0].rayX, -planeDistance);
    EXPECT_EQ(hits[0].scale, fixedDiv(-planeDistance, -0xC000));
    EXPECT_EQ(hits[0].position, 0x8000);
    // Texture 10, column 32, covers the whole window at this distance.
    EXPECT_EQ(s.pixel(160, 0), scene::texel(10, 32, 0));
    EXPECT_EQ(s.pixel(160, 199), scene::texel(10, 32, 0));
}

TEST_F(WalkTest, MirrorReflectsTheRestOfTheWalk)
{
    s.setPose(cells(5.5), cells(5.5), 0x0000);
    s.frame();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].face, &worldGrid[5][6].faceX);
    EXPECT_EQ(hits[0].scale, fixedDiv(planeDistance, 0x8000));
    EXPECT_EQ(hits[0].position, 0x8000);
    EXPECT_FALSE(hits[0].behind);
    EXPECT_EQ(hits[1].face, &worldGrid[5][0].faceX);
    EXPECT_EQ(hits[1].scale, fixedDiv(-planeDistance, -0x68000));
    EXPECT_EQ(hits[1].position, 0x8000);
    EXPECT_EQ(hits[1].mirroredX, 1);
    EXPECT_EQ(hits[1].rayX, -planeDistance);
    EXPECT_EQ(hits[1].eyeX, cells(6.5));
    EXPECT_EQ(hits[1].mirrorDepth, 1);
    EXPECT_TRUE(hits[1].behind);
    // The reflected wall (texture 1, column 32) shows through the mirror's clear middle.
    EXPECT_EQ(s.pixel(160, 100), scene::texel(1, 32, 32));
    EXPECT_EQ(behindSeeThrough, 0);
}

// A room of one row, open between x = 1 and x = 8, with a solid far wall at x = 8.
void corridor()
{
    Scene::clearGrid();
    for (int x = 1; x < 8; ++x) {
        Scene::setFaceY(x, 5, 0x01);
        Scene::setFaceY(x, 6, 0x01);
    }
    Scene::setFaceX(1, 5, 0x01);
    Scene::setFaceX(8, 5, 0x01);
}

TEST_F(WalkTest, SeeThroughFaceOutsideAndInsideItsSpan)
{
    corridor();
    Scene::setFaceX(4, 5, 0x03);   // the grille: clear in its left half (span 0 .. 0x7FFF)
    struct Case {
        double y;
        size_t faces;
        uint8_t middle;   // the horizon pixel
    };
    // clang-format off
    const Case cases[] = {
        {5.25, 2, scene::texel(0, 16, 32)},    // through the clear half onto the far wall
        {5.75, 1, scene::texel(2, 48, 32)},    // the grille's solid half, nothing behind
    };
    // clang-format on
    for (const Case& c : cases) {
        hits.clear();
        s.setPose(cells(2.5), cells(c.y), 0x0000);
        s.frame();
        ASSERT_EQ(hits.size(), c.faces) << c.y;
        EXPECT_EQ(hits[0].face, &worldGrid[5][4].faceX);
        EXPECT_EQ(s.pixel(160, 100), c.middle) << c.y;
        if (c.faces == 2) {
            EXPECT_EQ(hits[1].face, &worldGrid[5][8].faceX);
            EXPECT_TRUE(hits[1].behind);
        }
    }
}

TEST_F(WalkTest, BehindTwoSeeThroughFacesTheFarWallFillsTheRowsBothLeaveOpen)
{
    corridor();
    Scene::setFaceX(4, 5, 0x03);
    Scene::setFaceX(6, 5, 0x03);
    s.setPose(cells(2.5), cells(5.25), 0x0000);
    s.frame();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].face, &worldGrid[5][4].faceX);
    EXPECT_FALSE(hits[0].behind);
    EXPECT_EQ(hits[1].face, &worldGrid[5][6].faceX);
    EXPECT_TRUE(hits[1].behind);
    EXPECT_EQ(hits[2].face, &worldGrid[5][8].faceX);
    EXPECT_TRUE(hits[2].behind);
    EXPECT_EQ(behindSeeThrough, 0);
    EXPECT_EQ(s.pixel(160, 100), scene::texel(0, 16, 32));
    // Floor and sky beyond the nearer face's rows came straight to the screen.
    EXPECT_EQ(s.pixel(160, 0), kPlainSky);
    EXPECT_EQ(s.pixel(160, 199), kPlainFloor);
}

TEST_F(WalkTest, FacingMirrorsReflectThirtyTwoTimes)
{
    corridor();
    Scene::setFaceX(4, 5, 0x07);
    Scene::setFaceX(5, 5, 0x07);
    s.setPose(cells(4.5), cells(5.5), 0x0000);
    s.frame();
    ASSERT_EQ(hits.size(), 33u);
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].face, &worldGrid[5][i % 2 == 0 ? 5 : 4].faceX) << i;
        EXPECT_EQ(hits[i].mirrorDepth, static_cast<int16_t>(i)) << i;
        EXPECT_EQ(hits[i].mirroredX, static_cast<int16_t>(i % 2)) << i;
    }
    // The 33rd mirror is drawn as a solid face: its clear middle shows texel 0, which only a
    // solid drawer writes (a walk behind it would have drawn plain floor and sky there).
    EXPECT_EQ(s.pixel(160, 100), 0);
    EXPECT_EQ(mirrorDepth, 0);
}

TEST_F(WalkTest, AFaceUnderTheEyeCoversNoRowAndEndsTheWalk)
{
    // The eye on the x-line of the passable grille of cell (2, 3), looking toward -x: the
    // first crossing is the eye itself, its scale divide fails and gives 0.
    s.setPose(cells(2.0), cells(3.25), 0x8000);
    divideOverflows = 0;
    s.frame();
    // No row is left open behind it, so nothing farther is looked for.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].face, &worldGrid[3][2].faceX);
    EXPECT_EQ(hits[0].scale, 0);
    EXPECT_GT(divideOverflows, 0);
    for (int row = 0; row < 200; ++row) {
        EXPECT_EQ(s.pixel(160, row), row < 100 ? kPlainSky : kPlainFloor) << row;
    }
}

TEST_F(WalkTest, RaysLeavingTheGridShowFloorAndSkyToTheHorizon)
{
    Scene::clearGrid();
    s.setPose(cells(16.5), cells(16.5), 0x1234);
    s.frame();
    EXPECT_TRUE(hits.empty());
    for (int row = 0; row < 200; ++row) {
        EXPECT_EQ(s.pixel(160, row), row < 100 ? kPlainSky : kPlainFloor) << row;
    }
}

}   // namespace
