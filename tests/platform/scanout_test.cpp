// The picture and the beam: what the registers decode to, where pixels come from, when the
// start address takes effect and how a poll of the retrace bit ends.

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

using ScanOutTest = PlatformTest;

// Checks the decoded timing first, then the path from video memory through the DAC to the picture.
TEST_F(ScanOutTest, ModeThirteenIsChainedThreeTwentyByTwoHundred)
{
    setMode13();
    const DisplayTiming t = machine.timing();
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 200);
    EXPECT_TRUE(t.chained);
    EXPECT_EQ(t.pitchBytes, 320);
    // Each of the 200 rows is drawn twice, which makes 400 displayed scan lines.
    EXPECT_EQ(t.scanLinesPerRow, 2);
    // The line rate is 25.175 MHz over 800 dots, about 31.47 kHz; 449 lines a frame bring that to
    // 70.09 Hz.
    EXPECT_NEAR(t.lineRateHz / 1000.0, 31.47, 0.01);
    EXPECT_NEAR(t.frameRateHz, 70.09, 0.01);

    setDac(7, 63, 0, 0);
    setDac(8, 0, 21, 63);
    // The points include corners and row ends, where a wrong pitch would show. The last offset is
    // 199 * 320 + 319 = 63999, which still fits 16 bits.
    const struct {
        int x, y;
        uint8_t colour;
    } pixels[] = {{0, 0, 7}, {1, 0, 8}, {319, 0, 8}, {5, 3, 7}, {318, 199, 7}, {319, 199, 8}};
    for (const auto& p : pixels) {
        videoStore(static_cast<uint16_t>(p.y * 320 + p.x), p.colour);
    }
    Picture picture;
    machine.scanOut(picture);
    // The size is asserted because the checks below index the pixels by it.
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    for (const auto& p : pixels) {
        const uint32_t want = p.colour == 7 ? rgbOf(63, 0, 0) : rgbOf(0, 21, 63);
        EXPECT_EQ(picture.rgb[static_cast<size_t>(p.y * 320 + p.x)], want) << p.x << "," << p.y;
    }
    // Nothing was stored at pixel 2, so it shows colour 0 from the memory the mode set cleared.
    EXPECT_EQ(picture.rgb[2], rgbOf(machine.dac()[0][0], machine.dac()[0][1], machine.dac()[0][2]));
}

TEST_F(ScanOutTest, DefaultPaletteStartsWithTheTextColoursAndAGreyRamp)
{
    setMode13();
    const auto& dac = machine.dac();
    // The components cannot be negative, so a sum of zero means that all three are zero.
    EXPECT_EQ(dac[0][0] + dac[0][1] + dac[0][2], 0);
    EXPECT_EQ(dac[15][0], 63);
    EXPECT_EQ(dac[4][0], 42);   // red
    EXPECT_EQ(dac[4][1], 0);
    // The ramp occupies entries 16 to 31; starting at 17 compares each entry with the one before
    // it.
    for (int i = 17; i < 32; ++i) {
        EXPECT_GT(dac[i][0], dac[i - 1][0]);
        EXPECT_EQ(dac[i][0], dac[i][1]);
    }
}

TEST_F(ScanOutTest, UnchainedThreeTwentyByTwoFortyFromTheRegisters)
{
    programUnchained(kMode320x240);
    const DisplayTiming t = machine.timing();
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 240);
    EXPECT_EQ(t.pitchBytes, 80);
    EXPECT_FALSE(t.chained);
    // Register 0x00 holds 0x5F: 95 + 5 = 100 characters of 8 dots.
    EXPECT_EQ(t.dotsPerLine, 800);
    // Register 0x06 gives 0x0D and the overflow register 0x07 adds 0x200, so the total is 525 + 2
    // = 527 lines.
    EXPECT_EQ(t.linesPerFrame, 527);
    EXPECT_EQ(t.displayedLines, 480);
    EXPECT_EQ(t.retraceStartLine, 490);
    EXPECT_EQ(t.retraceEndLine, 492);
    EXPECT_NEAR(t.frameRateHz, 25175000.0 / 800 / 527, 1e-9);
    // The exact rate is about 59.71 Hz, hence the wide tolerance around the nominal figure.
    EXPECT_NEAR(t.frameRateHz, 59.94, 0.5);

    const uint16_t start = 0x1000;
    setStartAddress(start);
    // The start address must be latched before the scan-out, or the picture would still begin at
    // 0.
    runToRetrace();
    ASSERT_EQ(machine.latchedStartAddress(), start);
    for (uint8_t c = 0; c < 4; ++c) {
        setDac(static_cast<uint8_t>(0x40 + c), static_cast<uint8_t>(c * 20), 63,
               static_cast<uint8_t>(63 - c));
    }
    // The first four points share one address and differ only in plane; the rest test the row
    // pitch and the far edges.
    const int points[][2] = {{0, 0},   {1, 0},   {2, 0},     {3, 0},    {4, 1},
                             {319, 0}, {0, 239}, {317, 239}, {161, 120}};
    int n = 0;
    for (const auto& p : points) {
        const int x = p[0], y = p[1];
        // The low two bits of x choose the plane and the rest the address. Point (317, 239) goes
        // to plane 1, mask 0x02, at start + 239 * 80 + 79.
        writeSequencer(0x02, static_cast<uint8_t>(1u << (x & 3)));
        videoStore(static_cast<uint16_t>(start + y * 80 + x / 4), static_cast<uint8_t>(0x40 + n % 4));
        ++n;
    }
    Picture picture;
    machine.scanOut(picture);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    // Counting restarts so that each point is matched with the colour it was stored with.
    n = 0;
    for (const auto& p : points) {
        const auto c = static_cast<uint8_t>(n % 4);
        EXPECT_EQ(picture.rgb[static_cast<size_t>(p[1] * 320 + p[0])],
                  rgbOf(static_cast<uint8_t>(c * 20), 63, static_cast<uint8_t>(63 - c)))
            << p[0] << "," << p[1];
        ++n;
    }
}

TEST_F(ScanOutTest, RowsPastTheEndOfThePlaneWrapToItsStart)
{
    programUnchained(kMode320x240);
    setStartAddress(0xFFF0);   // row 0 runs from 0xFFF0 over the end
    runToRetrace();
    writeSequencer(0x02, 0x0F);
    setDac(1, 63, 63, 63);
    // Addresses 0xFFF0 to 0xFFFF supply 16 groups of four pixels, so address 0 first appears at x
    // = 64.
    videoStore(0x0000, 1);   // the four pixels of group 16 of row 0
    Picture picture;
    machine.scanOut(picture);
    for (int x = 60; x < 68; ++x) {
        EXPECT_EQ(picture.rgb[static_cast<size_t>(x)] == rgbOf(63, 63, 63), x >= 64) << x;
    }
}

TEST_F(ScanOutTest, StartAddressTakesEffectAtTheStartOfVerticalRetrace)
{
    setMode13();
    runToRetrace();
    // Taken just after one retrace began, so this is the start of the following one.
    const uint64_t retrace = machine.nextVerticalRetraceNs();
    setStartAddress(0x1234);
    EXPECT_EQ(machine.crtc(0x0C), 0x12);
    EXPECT_EQ(machine.latchedStartAddress(), 0);
    // One nanosecond early, the port read lets the machine catch up and must still find the old
    // address.
    host.idleUntilNs(retrace - 1);
    static_cast<void>(inb(port::kSystemControlB));
    EXPECT_EQ(machine.latchedStartAddress(), 0);
    host.idleUntilNs(retrace);
    static_cast<void>(inb(port::kSystemControlB));
    EXPECT_EQ(machine.latchedStartAddress(), 0x1234);
}

// showPage's two loops: wait while retrace, then until retrace.
int waitForRetraceStart(int bound)
{
    // Both loops share this count, so the bound limits the whole wait and a stuck bit cannot hang
    // the test. A read that ends a loop is not counted.
    int reads = 0;
    while ((inb(port::kInputStatus1Colour) & 0x08) != 0 && reads < bound) {
        ++reads;
    }
    while ((inb(port::kInputStatus1Colour) & 0x08) == 0 && reads < bound) {
        ++reads;
    }
    return reads;
}

TEST_F(ScanOutTest, PollingTheRetraceBitIdlesToItsNextChange)
{
    setMode13();
    struct Case {
        const char* where;
        uint64_t offsetNs;   // after the start of a retrace
    } cases[] = {{"at the start of a retrace", 0}, {"inside a retrace", 30000}, {"in the display", 5000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case starts from a fresh retrace, so its offset has the same meaning whatever the
        // previous case left.
        runToRetrace();
        host.advanceNs(c.offsetNs);
        const uint64_t expected = machine.nextVerticalRetraceNs();
        const int retracesBefore = host.retraces;
        // Only the machine's idling can move the virtual clock here, so a small count shows that
        // it jumps to the change rather than creeping there.
        EXPECT_LT(waitForRetraceStart(100), 10);
        // The wait must end exactly at the retrace start, not somewhere after it.
        EXPECT_EQ(host.nowNs(), expected);
        EXPECT_EQ(host.retraces, retracesBefore + 1);
        EXPECT_NE(inb(port::kInputStatus1Colour) & 0x08, 0);
    }
}

TEST_F(ScanOutTest, RegistersThatMakeNoSenseStillGiveASanePicture)
{
    setMode13();
    // Clearing bit 7 of register 0x11 lifts the write protection of registers 0x00 to 0x07;
    // without this the loop could not zero them.
    writeCrtc(0x11, 0x00);
    for (uint8_t i = 0; i < 0x19; ++i) {
        writeCrtc(i, 0x00);
    }
    DisplayTiming t = machine.timing();
    EXPECT_GT(t.dotsPerLine, 0);
    EXPECT_GE(t.linesPerFrame, 2);
    EXPECT_LT(t.retraceStartLine, t.linesPerFrame);
    Picture picture;
    machine.scanOut(picture);
    EXPECT_EQ(picture.rgb.size(), static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    EXPECT_LT(waitForRetraceStart(100), 10);

    // A retrace start past the vertical total still comes once a frame.
    setMode13();
    // The mode set brought the protection back, so it is lifted again before register 0x07 is
    // written.
    writeCrtc(0x11, 0x0E);
    writeCrtc(0x10, 0xFF);
    writeCrtc(0x07, 0xFF);
    t = machine.timing();
    EXPECT_EQ(t.retraceStartLine, t.linesPerFrame - 1);
    EXPECT_LT(waitForRetraceStart(100), 10);

    // More scan lines per row than lines: no rows at all, an empty picture.
    writeCrtc(0x09, 0x9F);
    // One displayed line remains against at least 32 scan lines per row, and the division gives
    // zero rows.
    writeCrtc(0x12, 0x00);
    writeCrtc(0x07, 0x00);
    // The picture still holds the earlier scan-out, so this also checks that old pixels are
    // dropped.
    machine.scanOut(picture);
    EXPECT_EQ(picture.height, 0);
    EXPECT_TRUE(picture.rgb.empty());
}

TEST_F(ScanOutTest, ScreenOffAndPaletteAccessShowNoPixels)
{
    setMode13();
    setDac(3, 63, 63, 0);
    videoStore(0, 3);
    // Bit 5 turns the screen off while the rest of the register stays as it was; the pixel in
    // memory is untouched and returns below.
    writeSequencer(0x01, 0x21);
    Picture picture;
    machine.scanOut(picture);
    EXPECT_EQ(picture.rgb[0], 0u);
    writeSequencer(0x01, 0x01);
    machine.scanOut(picture);
    EXPECT_EQ(picture.rgb[0], rgbOf(63, 63, 0));

    // While the processor owns the attribute palette the screen shows the border colour.
    setDac(0, 10, 20, 30);
    // The status read makes the next write to the attribute port an index.
    static_cast<void>(inb(port::kInputStatus1Colour));
    // An index without bit 0x20 takes the palette away from the display.
    outb(port::kAttributeIndexData, 0x00);
    machine.scanOut(picture);
    EXPECT_EQ(picture.rgb[0], rgbOf(10, 20, 30));
    // The port alternates between index and data, so this write is the data for register 0 and the
    // next is an index again, whose bit 0x20 gives the palette back.
    outb(port::kAttributeIndexData, 0x00);
    outb(port::kAttributeIndexData, 0x20);
    machine.scanOut(picture);
    EXPECT_EQ(picture.rgb[0], rgbOf(63, 63, 0));
}

TEST_F(ScanOutTest, DotClockAndDoubleScanFollowTheirBits)
{
    programUnchained(kMode400x300);
    DisplayTiming t = machine.timing();
    // Bits 2 and 3 of the miscellaneous value 0xA7 select the 28.322 MHz clock.
    EXPECT_DOUBLE_EQ(t.dotClockHz, 28322000.0);
    EXPECT_EQ(t.width, 400);
    EXPECT_EQ(t.height, 300);
    EXPECT_EQ(t.pitchBytes, 100);
    // Bit 7 doubles each line, so the same 300 displayed lines now hold 150 rows.
    writeCrtc(0x09, 0xC0);   // double scan
    t = machine.timing();
    EXPECT_EQ(t.scanLinesPerRow, 2);
    EXPECT_EQ(t.height, 150);
}

}   // namespace
}   // namespace platform::test
