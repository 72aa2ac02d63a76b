// The mouse driver, the game port, the ROM font, the BIOS tick count and the frame timer.

#include <cstring>

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

using DevicesTest = PlatformTest;

Registers mouseCall(uint16_t function)
{
    Registers regs;
    regs.ax = function;
    int86(0x33, regs);
    return regs;
}

TEST_F(DevicesTest, MouseDriverAnswersOnlyWithAMouse)
{
    EXPECT_EQ(mouseCall(0).ax, 0);
    machine.mouseMotion(10, 10);
    const Registers absent = mouseCall(11);
    EXPECT_EQ(absent.cx, 0);
    EXPECT_EQ(absent.dx, 0);

    machine.setMousePresent(true);
    const Registers reset = mouseCall(0);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 3);
    // The reset leaves the cursor hidden at -1, and a further hide call lowers the level again
    // instead of setting a flag.
    EXPECT_EQ(machine.mouseCursorLevel(), -1);
    static_cast<void>(mouseCall(2));
    EXPECT_EQ(machine.mouseCursorLevel(), -2);

    // Empties the motion counters so that the sums below start at zero: 5 - 12 + 0 = -7 and -3 +
    // 40 + 1 = 38.
    static_cast<void>(mouseCall(11));
    const struct {
        int dx, dy;
    } moves[] = {{5, -3}, {-12, 40}, {0, 1}};
    for (const auto& m : moves) {
        machine.mouseMotion(m.dx, m.dy);
    }
    const Registers counts = mouseCall(11);
    EXPECT_EQ(static_cast<int16_t>(counts.cx), -7);
    EXPECT_EQ(static_cast<int16_t>(counts.dx), 38);
    const Registers cleared = mouseCall(11);
    EXPECT_EQ(cleared.cx, 0);
    EXPECT_EQ(cleared.dx, 0);

    // Beyond 16 bits the counters stop at their limits; a plain cast would turn -40000 into 25536.
    machine.mouseMotion(-40000, 40000);
    const Registers saturated = mouseCall(11);
    EXPECT_EQ(static_cast<int16_t>(saturated.cx), INT16_MIN);
    EXPECT_EQ(static_cast<int16_t>(saturated.dx), INT16_MAX);

    machine.setMouseButtons(0x0002);
    EXPECT_EQ(mouseCall(3).bx, 0x0002);
    machine.setMouseButtons(0x0005);
    EXPECT_EQ(mouseCall(3).bx, 0x0005);
}

// Reads of the game port until the bit of axis A-x falls, after a write; bounded.
int readsUntilXFalls(int bound)
{
    outb(port::kGamePort, 1);
    int reads = 0;
    // The read that finds the bit clear is not counted, and the bound ends the loop if the bit
    // never falls.
    while ((inb(port::kGamePort) & 0x01) != 0 && reads < bound) {
        ++reads;
    }
    return reads;
}

TEST_F(DevicesTest, GamePortCountsGrowWithTheAxis)
{
    int previous = 0;
    for (double x : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
        machine.setJoystick(true, x, 0.0);
        const int reads = readsUntilXFalls(5000);
        EXPECT_GT(reads, previous) << x;
        previous = reads;
    }
    machine.setJoystick(true, -1.0, 1.0);
    EXPECT_NEAR(readsUntilXFalls(5000), 30, 2);
    machine.setJoystick(true, 1.0, -1.0);
    EXPECT_NEAR(readsUntilXFalls(5000), 1000, 10);
    // The mask leaves out bits 2 and 3, which belong to joystick B. With y at -1.0 its time runs
    // out well before that of x, so both A bits are clear by now.
    EXPECT_EQ(inb(port::kGamePort) & 0xF3, 0xF0);   // buttons up, both A axes timed out
}

TEST_F(DevicesTest, WithoutAJoystickNoAxisBitFalls)
{
    machine.setJoystick(false);
    outb(port::kGamePort, 1);
    // More reads than the 65535 after which the joystick code gives up.
    for (int i = 0; i < 70000; ++i) {
        ASSERT_EQ(inb(port::kGamePort) & 0x0F, 0x0F) << "read " << i;
    }
}

TEST_F(DevicesTest, FontHasOurGlyphsForTheFirstHundredAndTwentyEightCharacters)
{
    Registers regs;
    // Function 0x1130 with 3 in BH asks the video BIOS for its 8 by 8 font: the address comes back
    // in ES:BP, the bytes per character in CX, and the number of the last text row, counted from
    // 0, in DL.
    regs.ax = 0x1130;
    regs.bx = 0x0300;
    int86(0x10, regs);
    EXPECT_EQ(regs.cx, 8);
    EXPECT_EQ(regs.dx & 0xFF, 24);
    const uint8_t* font = romPointer(regs.es, regs.bp);
    ASSERT_NE(font, nullptr);
    // The last byte of glyph 127 must lie in the ROM as well, since the loops below index the font
    // directly.
    ASSERT_NE(romPointer(regs.es, static_cast<uint16_t>(regs.bp + 128 * 8 - 1)), nullptr);
    const auto blank = [&](int c) {
        for (int r = 0; r < 8; ++r) {
            if (font[c * 8 + r] != 0) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(blank(' '));
    for (int c = 33; c < 127; ++c) {
        EXPECT_FALSE(blank(c)) << "character " << c;
    }
    for (int a = 24; a < 28; ++a) {
        EXPECT_FALSE(blank(a));
        for (int b = a + 1; b < 28; ++b) {
            EXPECT_NE(std::memcmp(font + a * 8, font + b * 8, 8), 0) << a << " and " << b;
        }
    }
    EXPECT_NE(std::memcmp(font + 'O' * 8, font + '0' * 8, 8), 0);
    EXPECT_EQ(romPointer(0x0000, 0x0000), nullptr);
}

TEST_F(DevicesTest, BiosTicksRunAtEighteenPointTwoHertz)
{
    const uint32_t start = biosTicks();
    host.advanceNs(10ull * 1000000000ull);
    EXPECT_EQ(biosTicks() - start, 182u);
    host.advanceNs(3600ull * 1000000000ull);
    // A flat 18.2 Hz would give 65702 here.
    EXPECT_EQ(biosTicks() - start, 65725u);   // 3610 s at 1193182 / 65536 Hz, 65725.7
}

// Nanoseconds are cut to whole microseconds, so 999 gives 0. From one hour on the result is
// 0xFFFFFFFF, although 3600000000 would still fit in 32 bits.
TEST_F(DevicesTest, FrameTimerMeasuresMicrosecondsUpToAnHour)
{
    const struct {
        uint64_t ns;
        uint32_t us;
    } cases[] = {{0, 0},
                 {999, 0},
                 {14286000, 14286},
                 {3599999999999ull, 3599999999u},
                 {3600000000000ull, 0xFFFFFFFFu},
                 {7200000000000ull, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        frameTimerStart();
        host.advanceNs(c.ns);
        frameTimerStop();
        EXPECT_EQ(frameTimerElapsed(), c.us) << c.ns;
    }
}

}   // namespace
}   // namespace platform::test
