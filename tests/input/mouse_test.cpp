/*
 * Checks the Mouse class against a simulated driver on interrupt 0x33, both by what it returns and
 * by which driver functions it calls. A Mouse resets the driver when built, then answers
 * readMotion and readButtons, and makes a last call when destroyed if a driver was found. The
 * tests that compare the calls keep the mouse in an inner scope, so that driverCalls sees that
 * last one as well.
 */
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/common/program.h"

namespace {

class MouseTest : public kit::ProgramTest {
protected:
    // The functions asked of the mouse driver, in order.
    std::vector<uint16_t> driverCalls()
    {
        std::vector<uint16_t> calls;
        for (const platform::TraceEvent& e : machine.takeTrace()) {
            // For an interrupt event, port holds the interrupt number and value the function asked
            // for.
            if (e.kind == platform::TraceEvent::Kind::Interrupt && e.port == 0x33) {
                calls.push_back(e.value);
            }
        }
        return calls;
    }
};

TEST_F(MouseTest, WithoutADriverEverythingIsZeroAfterTheReset)
{
    machine.setMousePresent(false);
    machine.setTrace(true);
    {
        Mouse mouse;
        EXPECT_FALSE(mouse.present());
        EXPECT_FALSE(mouse.active());
        machine.mouseMotion(40, -7);
        machine.setMouseButtons(3);
        int16_t mx = 99;
        int16_t my = 99;
        mouse.readMotion(mx, my);
        EXPECT_EQ(mx, 0);
        EXPECT_EQ(my, 0);
        EXPECT_EQ(mouse.readButtons(), 0);
    }
    // The failed reset is the one call: neither the reads nor the destructor goes to a driver that
    // did not answer.
    EXPECT_EQ(driverCalls(), std::vector<uint16_t>{0});
}

TEST_F(MouseTest, WithADriverMotionSinceConstructionAndButtons)
{
    machine.setMousePresent(true);
    machine.mouseMotion(25, 25);   // before the program: discarded by the reset
    machine.setTrace(true);
    {
        Mouse mouse;
        EXPECT_TRUE(mouse.present());
        EXPECT_TRUE(mouse.active());
        int16_t mx = 0;
        int16_t my = 0;
        machine.mouseMotion(-300, 12);
        mouse.readMotion(mx, my);
        EXPECT_EQ(mx, -300);
        EXPECT_EQ(my, 12);
        mouse.readMotion(mx, my);
        EXPECT_EQ(mx, 0);
        EXPECT_EQ(my, 0);
        machine.setMouseButtons(2);
        EXPECT_EQ(mouse.readButtons(), 2);
    }
    // Function 0 is the reset, 11 reads the motion, 3 reads the buttons, and 2 comes as the mouse
    // leaves its scope. There are three 11s for two readMotion calls.
    EXPECT_EQ(driverCalls(), (std::vector<uint16_t>{0, 11, 11, 11, 3, 2}));
}

TEST_F(MouseTest, ASecondMouseEndsTheRunAbnormally)
{
    machine.setMousePresent(true);
    Mouse mouse;
    const kit::Exit ended = kit::catchExit([] { Mouse second; });
    const std::string& err = ended.stderrText;
    EXPECT_TRUE(ended.ended);
    // The program ends there; the count of the constructor that did not finish is taken back
    // by hand so that the first mouse goes out as usual.
    --Mouse::instances;
    // The count is raised before this check, hence the expected 1 where Keyboard checks for 0.
    EXPECT_EQ(err.find("Assertion failed: (\"Only one Mouse instance allowed\", "
                       "instances == 1), file mouse, line 12\n"),
              0u)
        << err;
    EXPECT_EQ(ended.status, 3);
    EXPECT_TRUE(ended.abnormal);
}

}   // namespace
