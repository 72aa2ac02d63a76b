/*
 * Talks to the mouse driver through one register block, regs, which carries the function number in
 * and the answer out. The reset in the constructor decides whether a driver is there; without one
 * flags_ stays 0, and the later methods skip the interrupt, the reads giving zeros.
 */
#include "input/mouse.h"

#include "support/check.h"

namespace {

// The source file and line that the assertion message reports.
constexpr const char* kSourceFile = "mouse";
constexpr int kLineInstances = 12;

constexpr uint8_t kMouseInterrupt = 0x33;
constexpr uint16_t kReset = 0;
constexpr uint16_t kHideCursor = 2;
constexpr uint16_t kButtons = 3;
constexpr uint16_t kMotion = 11;
constexpr uint16_t kDriverInstalled = 0xFFFF;

}   // namespace

uint16_t Mouse::instances = 0;

Mouse::Mouse()
{
    ++instances;
    // The count already includes this object, so the first instance sees 1.
    VELMORA_ASSERT(instances == 1, "(\"Only one Mouse instance allowed\", instances == 1)", kSourceFile,
                   kLineInstances);
    regs.ax = kReset;
    callDriver();
    flags_ = regs.ax == kDriverInstalled ? kPresent | kActive : 0;
    if (active()) {
        // Motion made before the program started is not the user's doing in it.
        regs.ax = kMotion;
        callDriver();
    }
}

Mouse::~Mouse()
{
    if (active()) {
        regs.ax = kHideCursor;
        callDriver();
    }
    --instances;
}

void Mouse::readMotion(int16_t& mx, int16_t& my)
{
    if (!active()) {
        mx = 0;
        my = 0;
        return;
    }
    regs.ax = kMotion;
    callDriver();
    // The registers are unsigned but the motion is signed: 0xFFFF has to come out as -1.
    mx = static_cast<int16_t>(regs.cx);
    my = static_cast<int16_t>(regs.dx);
}

uint16_t Mouse::readButtons()
{
    if (!active()) {
        return 0;
    }
    regs.ax = kButtons;
    callDriver();
    return regs.bx;
}

void Mouse::callDriver()
{
    platform::int86(kMouseInterrupt, regs);
}
