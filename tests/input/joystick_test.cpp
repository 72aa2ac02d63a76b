/*
 * Checks how game port readings become a calibrated deflection. Constructing a Joystick probes the
 * port, which fills the shared axisCount array and sets or clears joystickEnabled;
 * sampleJoystickPort refreshes the counts, and position turns them into x and y, widening the
 * stick's own range as it goes. A new sample therefore has to precede position whenever the
 * simulated stick has moved. Port traffic is checked through the machine's trace, the arithmetic
 * by writing range and counts directly.
 */
#include "input/joystick.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "tests/common/program.h"

namespace {

using Kind = platform::TraceEvent::Kind;

class JoystickTest : public kit::ProgramTest {
protected:
    // Writes to and reads of the game port.
    void countGamePort(int& writes, int& reads)
    {
        writes = 0;
        reads = 0;
        // Taking the trace empties it: the second count in the first test again expects 1 write,
        // not 2.
        for (const platform::TraceEvent& e : machine.takeTrace()) {
            if (e.port == 0x201) {
                writes += e.kind == Kind::Out ? 1 : 0;
                reads += e.kind == Kind::In ? 1 : 0;
            }
        }
    }
};

TEST_F(JoystickTest, WithoutAStickOneTimedOutSampleAndStaysDisabled)
{
    machine.setJoystick(false);
    machine.setTrace(true);
    Joystick joystick(0, 65535);
    int writes = 0;
    int reads = 0;
    countGamePort(writes, reads);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reads, 65535);
    EXPECT_EQ(joystickEnabled, 0);
    EXPECT_EQ(joystick.minX, 0);
    EXPECT_TRUE(platform::interruptsEnabled());

    // J pressed: one more timed-out probe, then nothing samples the port.
    EXPECT_FALSE(probeJoystickPort(1));
    EXPECT_EQ(joystickEnabled, 0);
    EXPECT_FALSE(sampleJoystickPort());
    countGamePort(writes, reads);
    // These totals cover both calls above, so the probe accounts for all of them and
    // sampleJoystickPort returned without touching the port.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reads, 65535);
    int32_t x = 5;
    int32_t y = 5;
    joystick.position(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(JoystickTest, CalibratesAtTheRestPositionAndWidensWithMotion)
{
    machine.setJoystick(true, 0.0, 0.0);
    Joystick joystick(0, 65535);
    EXPECT_EQ(joystick.stick, 0);
    EXPECT_EQ(joystick.axisMask, 1);
    EXPECT_EQ(joystick.xCount, &axisCount[0]);
    EXPECT_EQ(joystick.yCount, &axisCount[1]);
    ASSERT_EQ(joystickEnabled, 1);
    const uint16_t restX = axisCount[0];
    const uint16_t restY = axisCount[1];
    EXPECT_GT(restX, 1);
    EXPECT_GT(restY, 1);
    EXPECT_EQ(axisCount[2], 1);   // joystick B is not timed
    EXPECT_EQ(axisCount[3], 1);
    EXPECT_EQ(joystick.minX, restX);
    EXPECT_EQ(joystick.maxX, restX);

    int32_t x = 1;
    int32_t y = 1;
    ASSERT_TRUE(sampleJoystickPort());
    // The range has no width here, minX being equal to maxX, and position has to give 0 without
    // dividing by it.
    joystick.position(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // The first count that differs widens the range to itself: a full deflection.
    machine.setJoystick(true, 0.2, -0.2);
    ASSERT_TRUE(sampleJoystickPort());
    ASSERT_GT(axisCount[0], restX);
    ASSERT_LT(axisCount[1], restY);
    joystick.position(x, y);
    EXPECT_EQ(x, 32768);
    EXPECT_EQ(y, -32767);

    machine.setJoystick(true, -1.0, 1.0);
    ASSERT_TRUE(sampleJoystickPort());
    joystick.position(x, y);
    EXPECT_EQ(x, -32767);
    EXPECT_EQ(y, 32768);

    // Back at rest, somewhere inside the widened range.
    machine.setJoystick(true, 0.0, 0.0);
    ASSERT_TRUE(sampleJoystickPort());
    joystick.position(x, y);
    // The same arithmetic as position: the count's distance from the minimum, times 65535, divided
    // by the width, less half the range. It is unsigned because the product can exceed a signed
    // 32-bit value.
    const auto expectedX = static_cast<int32_t>(65535u * static_cast<uint32_t>(restX - joystick.minX) /
                                                static_cast<uint32_t>(joystick.maxX - joystick.minX)) -
                           32767;
    EXPECT_EQ(x, expectedX);
    EXPECT_GT(x, -32767);
    EXPECT_LT(x, 32768);

    // J again recalibrates to where the stick is.
    joystick.calibrate();
    joystick.position(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(JoystickTest, ATimedOutSampleDisablesThePort)
{
    machine.setJoystick(true, 0.5, 0.5);
    Joystick joystick(0, 65535);
    ASSERT_EQ(joystickEnabled, 1);
    machine.setJoystick(false);
    // The stick was found at construction and then unplugged; the failed sample itself clears the
    // enable flag.
    EXPECT_FALSE(sampleJoystickPort());
    EXPECT_EQ(joystickEnabled, 0);
}

// min and max are the range before the call, newMin and newMax the range after it; a row applies
// to both axes.
struct PositionCase {
    uint16_t range;
    uint16_t min;
    uint16_t max;
    uint16_t count;
    int32_t deflection;
    uint16_t newMin;
    uint16_t newMax;
};

// With range 65535 and limits 100..300, count 200 gives 65535 * 100 / 200 = 32767, less 32767 is
// 0; count 101 gives 327 - 32767 = -32440. A range of 1000 takes off 500 instead. A count outside
// the limits moves the limit first, except at 0..0, which stays as it is and yields 0.
TEST_F(JoystickTest, PositionScalesTheCountIntoTheRange)
{
    // clang-format off
    const PositionCase cases[] = {
        {65535, 100, 100, 100, 0, 100, 100},
        {65535, 100, 100, 101, 32768, 100, 101},
        {65535, 100, 100, 99, -32767, 99, 100},
        {65535, 100, 300, 200, 0, 100, 300},
        {65535, 100, 300, 300, 32768, 100, 300},
        {65535, 100, 300, 101, -32440, 100, 300},
        {65535, 1, 65535, 65535, 32768, 1, 65535},   // the product needs all 32 unsigned bits
        {65535, 0, 0, 500, 0, 0, 0},                 // uncalibrated
        {1000, 10, 20, 20, 500, 10, 20},
        {1000, 10, 20, 9, -500, 9, 20},
    };
    // clang-format on
    machine.setJoystick(true, 0.0, 0.0);
    Joystick joystick(0, 65535);
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " at " << c.count);
        joystick.range = c.range;
        joystick.minX = c.min;
        joystick.maxX = c.max;
        joystick.minY = c.min;
        joystick.maxY = c.max;
        // No sample is taken: stick 0 points at these two entries, so position sees the row's
        // count.
        axisCount[0] = c.count;
        axisCount[1] = c.count;
        int32_t x = 7;
        int32_t y = 7;
        joystick.position(x, y);
        EXPECT_EQ(x, c.deflection);
        EXPECT_EQ(y, c.deflection);
        EXPECT_EQ(joystick.minX, c.newMin);
        EXPECT_EQ(joystick.maxX, c.newMax);
        EXPECT_EQ(joystick.minY, c.newMin);
        EXPECT_EQ(joystick.maxY, c.newMax);
    }
}

TEST_F(JoystickTest, StickBTakesTheBEntries)
{
    machine.setJoystick(true, 0.0, 0.0);
    Joystick joystick(3, 1000);
    EXPECT_EQ(joystick.stick, 1);
    EXPECT_EQ(joystick.axisMask, 4);
    EXPECT_EQ(joystick.xCount, &axisCount[2]);
    EXPECT_EQ(joystick.yCount, &axisCount[3]);
    // An axis that is not timed counts 1, and calibration takes that as the rest position.
    EXPECT_EQ(joystick.minX, 1);
}

}   // namespace
