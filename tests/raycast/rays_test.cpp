/*
 * Checks the ray set-up that comes before a column's walk, and the order in which a frame's
 * columns are cast. A Scene sets the pose, updateHeading brings the per-column tables up to date
 * with the angle, and setUpRay then leaves one column's ray in globals for the tests to read. The
 * last test instead watches whole frames through hitObserver and the machine's port trace.
 */
#include "raycast/rays.h"

#include <gtest/gtest.h>

#include <map>

#include "display/video.h"
#include "raycast/view.h"
#include "render/slice.h"
#include "tests/render/scene.h"
#include "world/player.h"
#include "world/state.h"

namespace {

using scene::cells;
using scene::Scene;

TEST(UpdateHeading, SlopeFlagsOfTheMiddleColumnOnTheAxes)
{
    // Where a ray runs along an axis, the slope with no finite value is the greatest Fixed,
    // 0x7FFFFFFF. At 0xC000 rayX is -1 and not 0, so the flags are 3, unlike the 1 of 0x4000.
    struct Case {
        Angle heading;
        Fixed rayX, rayY;   // of column 160; 'any' marks a component not checked
        uint8_t flags;
        Fixed xPerY, yPerX;
        int16_t xMajor;
    };
    constexpr Fixed any = 0x12345678;
    // clang-format off
    const Case cases[] = {
        {0x4000, 0, any, 1, 0, 0x7FFFFFFF, 0},
        {0x0000, any, 0, 2, 0x7FFFFFFF, 0, 1},
        {0xC000, -1, any, 3, any, any, 0},
    };
    // clang-format on
    Scene s(320, 200);
    for (const Case& c : cases) {
        s.setPose(cells(4.5), cells(4.5), c.heading);
        // Starting from a nonzero count proves that updateHeading clears it, and that a zero
        // component adds no overflow.
        divideOverflows = 7;
        updateHeading();
        EXPECT_EQ(divideOverflows, 0);
        EXPECT_EQ(lastPlayerAngle, c.heading);
        EXPECT_EQ(slopeFlags[160], c.flags) << std::hex << c.heading;
        setUpRay(160);
        if (c.rayX != any) {
            EXPECT_EQ(rayX, c.rayX);
        }
        if (c.rayY != any) {
            EXPECT_EQ(rayY, c.rayY);
        }
        if (c.xPerY != any) {
            EXPECT_EQ(xPerY, c.xPerY);
        }
        if (c.yPerX != any) {
            EXPECT_EQ(yPerX, c.yPerX);
        }
        EXPECT_EQ(xMajor, c.xMajor);
    }
}

TEST(UpdateHeading, RunsOnlyWhenTheHeadingChanged)
{
    Scene s(320, 200);
    s.setPose(cells(4.5), cells(4.5), 0x2000);
    updateHeading();
    // This marker survives only while the table is not rebuilt.
    columnDirX[5] = 0x777;
    updateHeading();
    EXPECT_EQ(columnDirX[5], 0x777);
    playerAngle = 0x2040;
    updateHeading();
    EXPECT_NE(columnDirX[5], 0x777);
    EXPECT_EQ(headingCos, cosOf(0x2040));
    EXPECT_EQ(headingSin, sinOf(0x2040));
}

TEST(SetUpRay, CrossingsBehindTheEye)
{
    Scene s(320, 200);
    // Toward +x and +y from (2.75, 7.5).
    s.setPose(cells(2.75), cells(7.5), 0x2000);
    updateHeading();
    setUpRay(160);
    ASSERT_GT(rayX, 0);
    ASSERT_GT(rayY, 0);
    EXPECT_EQ(xLine, 2);
    EXPECT_EQ(yAtXLine, cells(7.5) - fixedMul(0xC000, yPerX));
    EXPECT_EQ(yLine, 7);
    EXPECT_EQ(xAtYLine, cells(2.75) - fixedMul(0x8000, xPerY));
    EXPECT_EQ(rayStepX, 1);
    EXPECT_EQ(rayStepY, 1);

    // Toward -x and -y: the lines on the far side of the eye's cell.
    s.setPose(cells(2.75), cells(7.5), 0xA000);
    updateHeading();
    setUpRay(160);
    ASSERT_LT(rayX, 0);
    ASSERT_LT(rayY, 0);
    EXPECT_EQ(xLine, 3);
    EXPECT_EQ(yAtXLine, fixedMul(0xC000, yPerX) + (cells(7.5) - yPerX));
    EXPECT_EQ(yLine, 8);
    EXPECT_EQ(rayStepX, -1);
    EXPECT_EQ(rayStepY, -1);

    // On an x-line, toward -x: the first crossing ahead is the eye's own line.
    s.setPose(cells(3.0), cells(5.5), 0x8000);
    updateHeading();
    setUpRay(100);
    EXPECT_EQ(xLine, 4);
}

struct ColumnState {
    uint16_t screenColumn;
    uint8_t mapMask;
};
std::map<int, ColumnState> firstHits;

void recordColumn(const WallFace&, Fixed, uint16_t)
{
    // Later faces of a column, and later frames, leave its first entry alone.
    if (firstHits.count(currentColumn) == 0) {
        firstHits[currentColumn] = {screenColumn, platform::Machine::current().sequencer(2)};
    }
}

TEST(CastColumns, OneByteOfFourPlanesPerFourColumns)
{
    Scene s(320, 200);
    s.setWindow(10, 200);
    firstHits.clear();
    hitObserver = recordColumn;
    s.frame();
    s.machine.setTrace(true);
    castColumns();
    int planeSelects = 0;
    // Counts word writes to the sequencer port whose low byte, the register index, is 2: the map
    // mask.
    for (const platform::TraceEvent& e : s.machine.takeTrace()) {
        planeSelects +=
            e.kind == platform::TraceEvent::Kind::OutWord && e.port == 0x3C4 && (e.value & 0xFF) == 2;
    }
    s.machine.setTrace(false);
    // The columns of one plane are cast together: each plane is selected once a frame.
    EXPECT_EQ(planeSelects, 4);
    // Must precede the loop, where operator[] would quietly insert a missing column.
    ASSERT_EQ(firstHits.size(), 10u);
    const uint16_t base = static_cast<uint16_t>(windowOrigin + drawPage);
    // Column 9, for example, is at base + 2 with mask 2.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(firstHits[k].screenColumn, base + k / 4) << k;
        EXPECT_EQ(firstHits[k].mapMask, 1 << (k & 3)) << k;
    }
    EXPECT_EQ(behindSeeThrough, 0);
    EXPECT_EQ(mirrorDepth, 0);
}

}   // namespace
