// The text screen: the BIOS's 80x25 mode, characters and attributes through the BIOS, the
// scan-out that draws them from the registers, the cursor and blinking, and the 8x16 font.

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

class TextModeTest : public PlatformTest {
protected:
    static void setMode3()
    {
        Registers regs;
        regs.ax = 0x0003;
        int86(0x10, regs);
    }
    static void video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
    {
        Registers regs;
        regs.ax = ax;
        regs.bx = bx;
        regs.cx = cx;
        regs.dx = dx;
        int86(0x10, regs);
    }
    static void putAt(int row, int column, uint8_t character, uint8_t attribute)
    {
        video(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column));
        video(static_cast<uint16_t>(0x0900 | character), attribute, 1);
    }
    static void type(const std::string& text)
    {
        for (const char c : text) {
            video(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)), 0x0007);
        }
    }
    static Registers cursor()
    {
        Registers regs;
        regs.ax = 0x0300;
        int86(0x10, regs);
        return regs;
    }
    static Registers readAt(int row, int column)
    {
        video(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column));
        Registers regs;
        regs.ax = 0x0800;
        int86(0x10, regs);
        return regs;
    }
    static const uint8_t* font16()
    {
        Registers regs;
        regs.ax = 0x1130;
        regs.bx = 0x0600;
        int86(0x10, regs);
        return romPointer(regs.es, regs.bp);
    }
    Picture picture() const
    {
        Picture p;
        machine.scanOut(p);
        return p;
    }
    // The 9x16 cell at a text position, as 16 rows of 9 pixels.
    static std::vector<uint32_t> cell(const Picture& p, int row, int column)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 9; ++x) {
                out.push_back(p.rgb[static_cast<size_t>((row * 16 + y) * p.width + column * 9 + x)]);
            }
        }
        return out;
    }
    // What a cell must show: the glyph's dots in fg, the rest in bg; lines [cursorFrom,
    // cursorTo] all in fg; the ninth dot repeats the eighth when repeatNinth.
    static std::vector<uint32_t> expectedCell(const uint8_t* glyph, uint32_t fg, uint32_t bg,
                                              bool repeatNinth, int cursorFrom = 99, int cursorTo = -1)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < 16; ++y) {
            const bool cursorLine = y >= cursorFrom && y <= cursorTo;
            for (int x = 0; x < 9; ++x) {
                bool on = x < 8 ? ((glyph[y] >> (7 - x)) & 1) != 0 : repeatNinth && (glyph[y] & 1) != 0;
                on = on || cursorLine;
                out.push_back(on ? fg : bg);
            }
        }
        return out;
    }
};

// The published mode 3 register values: misc, sequencer, CRTC, graphics, attribute.
constexpr uint8_t kStandardSequencer[] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr uint8_t kStandardCrtc[] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                     0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                     0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kStandardGraphics[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr uint8_t kStandardAttribute[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                                          0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

TEST_F(TextModeTest, ModeThreeSetsTheStandardRegistersAndDecodesToSevenTwentyByFourHundred)
{
    // From power-on, and again after a graphics mode and a register file have changed them all.
    for (const bool fromGraphics : {false, true}) {
        if (fromGraphics) {
            programUnchained(kMode400x300);
            writeCrtc(0x0E, 0x12);
            setMode3();
        }
        SCOPED_TRACE(fromGraphics ? "after graphics" : "at power-on");
        EXPECT_FALSE(machine.graphicsMode());
        EXPECT_EQ(machine.miscOutput(), 0x67);
        for (uint8_t i = 0; i < sizeof kStandardSequencer; ++i) {
            EXPECT_EQ(machine.sequencer(i), kStandardSequencer[i]) << "sequencer " << int(i);
        }
        for (uint8_t i = 0; i < sizeof kStandardCrtc; ++i) {
            EXPECT_EQ(machine.crtc(i), kStandardCrtc[i]) << "crtc " << int(i);
        }
        for (uint8_t i = 0; i < sizeof kStandardGraphics; ++i) {
            EXPECT_EQ(machine.graphicsController(i), kStandardGraphics[i]) << "graphics " << int(i);
        }
        for (uint8_t i = 0; i < sizeof kStandardAttribute; ++i) {
            EXPECT_EQ(machine.attribute(i), kStandardAttribute[i]) << "attribute " << int(i);
        }
        const DisplayTiming t = machine.timing();
        EXPECT_EQ(t.width, 720);
        EXPECT_EQ(t.height, 400);
        EXPECT_DOUBLE_EQ(t.dotClockHz, 28322000.0);
        EXPECT_EQ(t.dotsPerLine, 900);
        EXPECT_EQ(t.linesPerFrame, 449);
        EXPECT_NEAR(t.lineRateHz / 1000.0, 31.47, 0.01);
        EXPECT_NEAR(t.frameRateHz, 70.09, 0.01);
        // The EGA colours on the DAC: brown (attribute palette 0x14) and bright white.
        EXPECT_EQ(machine.dac()[0x14][0], 42);
        EXPECT_EQ(machine.dac()[0x14][1], 21);
        EXPECT_EQ(machine.dac()[0x14][2], 0);
        EXPECT_EQ(machine.dac()[0x3F][0] + machine.dac()[0x3F][1] + machine.dac()[0x3F][2], 3 * 63);
        // A blank screen, light grey on black, and the cursor at the top left.
        const Picture p = picture();
        ASSERT_EQ(p.width, 720);
        ASSERT_EQ(p.height, 400);
        EXPECT_EQ(machine.crtc(0x0E), 0);
        EXPECT_EQ(machine.crtc(0x0F), 0);
        EXPECT_EQ(readAt(24, 79).ax, 0x0720);
    }
}

TEST_F(TextModeTest, CharactersAppearWhereTheBiosPutThemInTheirColours)
{
    const uint8_t* font = font16();
    ASSERT_NE(font, nullptr);
    const uint32_t black = rgbOf(0, 0, 0);
    const uint32_t grey = rgbOf(42, 42, 42);
    const uint32_t white = rgbOf(63, 63, 63);
    const uint32_t blue = rgbOf(0, 0, 42);
    const uint32_t yellow = rgbOf(63, 63, 21);
    const uint32_t brown = rgbOf(42, 21, 0);
    const uint32_t brightRed = rgbOf(63, 21, 21);
    const struct Case {
        const char* what;
        int row, column;
        uint8_t character, attribute;
        uint32_t fg, bg;
        bool repeatNinth;
    } cases[] = {
        {"normal", 0, 0, 'A', 0x07, grey, black, false},
        {"bright on blue", 3, 41, 'g', 0x1F, white, blue, false},
        {"brown, the one with half green", 24, 79, '#', 0x06, brown, black, false},
        {"blinking, in its shown half", 12, 5, 'Z', 0x8E, yellow, black, false},
        {"line drawing: the ninth dot joins", 7, 10, 0xC4, 0x07, grey, black, true},
        {"box edge at the left: the ninth dot is background", 7, 11, 0xB3, 0x07, grey, black, false},
    };
    for (const Case& c : cases) {
        putAt(c.row, c.column, c.character, c.attribute);
    }
    video(0x0200, 0, 0, 0x1800);   // the cursor away from every case
    const Picture p = picture();
    ASSERT_EQ(p.width, 720);
    for (const Case& c : cases) {
        EXPECT_EQ(cell(p, c.row, c.column), expectedCell(font + c.character * 16, c.fg, c.bg, c.repeatNinth))
            << c.what;
    }

    // With blinking off in the attribute mode control, bit 7 makes the background bright.
    writeAttribute(0x10, 0x04);
    putAt(1, 1, 'Q', 0xCE);
    video(0x0200, 0, 0, 0x1800);
    EXPECT_EQ(cell(picture(), 1, 1), expectedCell(font + 'Q' * 16, yellow, brightRed, false));
}

TEST_F(TextModeTest, BlinkingAndTheCursorFollowTheFrameCount)
{
    const uint8_t* font = font16();
    ASSERT_NE(font, nullptr);
    const uint8_t blank[16] = {};
    const uint32_t black = rgbOf(0, 0, 0);
    const uint32_t grey = rgbOf(42, 42, 42);
    const uint32_t yellow = rgbOf(63, 63, 21);
    putAt(2, 2, 'Z', 0x8E);
    video(0x0200, 0, 0, 0x0506);   // the cursor on an empty cell at row 5, column 6

    // The character shows and hides for 16 frames each, the cursor (scan lines 13 and 14 by
    // default) for 8 frames each.
    const std::vector<uint32_t> shown = expectedCell(font + 'Z' * 16, yellow, black, false);
    const std::vector<uint32_t> hidden = expectedCell(blank, yellow, black, false);
    const std::vector<uint32_t> withCursor = expectedCell(blank, grey, black, false, 13, 14);
    const std::vector<uint32_t> withoutCursor = expectedCell(blank, grey, black, false);
    std::vector<int> blinkChanges, cursorChanges;
    bool lastShown = true, lastCursor = true;
    for (int frame = 0; frame < 80; ++frame) {
        const Picture p = picture();
        const std::vector<uint32_t> blinking = cell(p, 2, 2);
        const std::vector<uint32_t> cursorCell = cell(p, 5, 6);
        ASSERT_TRUE(blinking == shown || blinking == hidden) << "frame " << frame;
        ASSERT_TRUE(cursorCell == withCursor || cursorCell == withoutCursor) << "frame " << frame;
        if (frame == 0) {
            lastShown = blinking == shown;
            lastCursor = cursorCell == withCursor;
        }
        if ((blinking == shown) != lastShown) {
            blinkChanges.push_back(frame);
            lastShown = !lastShown;
        }
        if ((cursorCell == withCursor) != lastCursor) {
            cursorChanges.push_back(frame);
            lastCursor = !lastCursor;
        }
        runToRetrace();
    }
    ASSERT_GE(blinkChanges.size(), 4u);
    ASSERT_GE(cursorChanges.size(), 9u);
    for (size_t i = 1; i < blinkChanges.size(); ++i) {
        EXPECT_EQ(blinkChanges[i] - blinkChanges[i - 1], 16);
    }
    for (size_t i = 1; i < cursorChanges.size(); ++i) {
        EXPECT_EQ(cursorChanges[i] - cursorChanges[i - 1], 8);
    }

    // The cursor's scan lines come from the CRTC: AH 1 sets them, CH bit 5 turns it off.
    while (cell(picture(), 5, 6) != withCursor) {
        runToRetrace();
    }
    const struct {
        uint16_t cx;
        int first, last;
    } shapes[] = {{0x0007, 0, 7}, {0x0F0F, 15, 15}, {0x000F, 0, 15}, {0x2607, 99, -1}, {0x0A03, 99, -1}};
    for (const auto& s : shapes) {
        video(0x0100, 0, s.cx);
        EXPECT_EQ(cell(picture(), 5, 6), expectedCell(blank, grey, black, false, s.first, s.last))
            << "cursor shape " << std::hex << s.cx;
    }
}

TEST_F(TextModeTest, TheScanOutFollowsTheCharacterHeightWidthAndStartAddress)
{
    putAt(1, 0, 0xDB, 0x07);   // a full block: every dot of its cell lit
    video(0x0200, 0, 0, 0x1800);
    const uint32_t grey = rgbOf(42, 42, 42);
    const auto lit = [&](const Picture& p, int x, int y) {
        return p.rgb[static_cast<size_t>(y * p.width + x)] == grey;
    };

    Picture p = picture();
    EXPECT_TRUE(lit(p, 0, 16));
    EXPECT_TRUE(lit(p, 7, 31));
    EXPECT_TRUE(lit(p, 8, 16));   // blocks are among the line characters: the ninth dot joins
    EXPECT_FALSE(lit(p, 0, 15));
    EXPECT_FALSE(lit(p, 0, 32));

    writeCrtc(0x09, 0x47);   // eight scan lines a character row: row 1 starts at line 8
    p = picture();
    EXPECT_EQ(p.height, 400);
    EXPECT_TRUE(lit(p, 0, 8));
    EXPECT_TRUE(lit(p, 7, 15));
    EXPECT_FALSE(lit(p, 0, 16));
    writeCrtc(0x09, 0x4F);

    writeSequencer(0x01, 0x01);   // eight-dot characters: 640 pixels, the next cell at x 8
    putAt(1, 1, 0xDB, 0x07);
    p = picture();
    EXPECT_EQ(p.width, 640);
    EXPECT_TRUE(lit(p, 8, 16));
    EXPECT_TRUE(lit(p, 15, 16));
    writeSequencer(0x01, 0x00);

    setStartAddress(80);   // one row down, from the next retrace on
    runToRetrace();
    p = picture();
    EXPECT_TRUE(lit(p, 0, 0));
    EXPECT_FALSE(lit(p, 0, 16));
}

// A host may leave a text picture on show while the machine says a scan-out would give it
// again: it must say so only when that is true, and not after any change that shows.
TEST_F(TextModeTest, TextPictureUnchangedOnlyWhileWhatItShowsIsTheSame)
{
    EXPECT_FALSE(machine.textPictureUnchanged()) << "before any scan-out";
    setMode3();
    type("menu");
    struct Case {
        const char* change;
        std::function<void()> make;
        bool unchanged;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a character", [] { putAt(3, 4, 'Q', 0x07); }, false},
        {"its attribute", [] { putAt(3, 4, 'Q', 0x1F); }, false},
        {"the cursor moved", [] { video(0x0200, 0, 0, 0x0A0A); }, false},
        {"a colour on the screen", [] { setDac(7, 10, 20, 30); }, false},
        {"an attribute palette entry", [] { writeAttribute(7, 0x3F); }, false},
        {"the start address",
         [this] {
             setStartAddress(80);
             runToRetrace();
         },
         false},
        {"the cursor's blink phase",
         [this] {
             for (int i = 0; i < 8; ++i) {
                 runToRetrace();
             }
         },
         false},
        {"a graphics mode", [] { setMode13(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        if (c.unchanged) {
            // Nothing between two scan-outs of the same text screen.
            const Picture before = picture();
            c.make();
            EXPECT_TRUE(machine.textPictureUnchanged());
            EXPECT_TRUE(picture().rgb == before.rgb);
            continue;
        }
        const Picture before = picture();
        c.make();
        EXPECT_FALSE(machine.textPictureUnchanged());
        EXPECT_FALSE(picture().rgb == before.rgb) << "the change does not show: a case that proves nothing";
    }
    EXPECT_FALSE(machine.textPictureUnchanged()) << "after a graphics scan-out";
}

// A host waiting for a key sleeps until nextBlinkNs: the screen must show the same at every
// retrace before it and the cursor's blink must change it there, and at each blink after, both
// when the machine sees every retrace and when it sleeps through to the blink at once.
TEST_F(TextModeTest, TheTextScreenFirstChangesAtTheNextBlink)
{
    setMode3();
    type("menu");
    host.advanceNs(3'000'000);   // away from a retrace
    static_cast<void>(inb(port::kSystemControlB));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("blink " + std::to_string(round));
        const uint64_t blink = machine.nextBlinkNs();
        ASSERT_GT(blink, host.nowNs());
        const Picture before = picture();
        int retraces = 0;
        if (round % 2 == 0) {
            while (machine.nextVerticalRetraceNs() < blink) {
                runToRetrace();
                ++retraces;
                EXPECT_TRUE(machine.textPictureUnchanged()) << "after " << retraces << " retraces";
            }
            ASSERT_EQ(machine.nextVerticalRetraceNs(), blink);
        } else {
            host.idleUntilNs(blink - 1);
            static_cast<void>(inb(port::kSystemControlB));
            EXPECT_TRUE(machine.textPictureUnchanged()) << "just before the blink";
            retraces = 7;   // the cursor blinks every 8 frames
        }
        runToRetrace();
        EXPECT_EQ(host.nowNs(), blink);
        EXPECT_FALSE(machine.textPictureUnchanged());
        EXPECT_FALSE(picture().rgb == before.rgb) << "the cursor did not blink";
        if (round > 0) {
            EXPECT_EQ(retraces + 1, 8);
        }
    }
}

TEST_F(TextModeTest, TeletypeMovesTheCursorWrapsAndScrolls)
{
    type("AB\r\nC");
    EXPECT_EQ(readAt(0, 0).ax & 0xFF, 'A');
    EXPECT_EQ(readAt(0, 1).ax & 0xFF, 'B');
    EXPECT_EQ(readAt(1, 0).ax & 0xFF, 'C');

    video(0x0200, 0, 0, 0x0000);
    const struct {
        const char* what;
        std::string text;
        uint16_t cursorDx;   // row, column after it
    } moves[] = {
        {"plain text", "xyz", 0x0003},
        {"carriage return", "xyz\r", 0x0000},
        {"line feed keeps the column", "xyz\n", 0x0103},
        {"backspace stops at the left edge", "a\b\b\b", 0x0000},
        {"the bell does not move it", "\a", 0x0000},
        {"a full line wraps", std::string(80, '-'), 0x0100},
    };
    for (const auto& m : moves) {
        video(0x0200, 0, 0, 0x0000);
        type(m.text);
        const Registers at = cursor();
        EXPECT_EQ(at.dx, m.cursorDx) << m.what;
        // The CRTC's cursor location follows, in character cells.
        EXPECT_EQ(machine.crtc(0x0E) << 8 | machine.crtc(0x0F), (m.cursorDx >> 8) * 80 + (m.cursorDx & 0xFF))
            << m.what;
    }

    // At the bottom a line feed scrolls everything up one row and opens a blank line with the
    // attribute under the cursor.
    setMode3();
    putAt(0, 0, 'T', 0x07);
    putAt(1, 0, 'S', 0x07);
    putAt(24, 0, 'E', 0x1E);
    video(0x0200, 0, 0, 0x1800);
    type("\n");
    EXPECT_EQ(readAt(0, 0).ax, 0x0753);
    EXPECT_EQ(readAt(23, 0).ax, 0x1E45);
    EXPECT_EQ(readAt(24, 0).ax, 0x1E20);
    EXPECT_EQ(readAt(24, 79).ax, 0x1E20);
}

TEST_F(TextModeTest, OutOfRangeRequestsStayOnTheScreen)
{
    video(0x0200, 0, 0, 0xC8FF);   // row 200, column 255
    EXPECT_EQ(cursor().dx, 0x184F);
    video(0x0941, 0x0007, 0xFFFF);   // 65535 copies from the last cell: one fits
    EXPECT_EQ(readAt(24, 79).ax, 0x0741);
    EXPECT_EQ(readAt(24, 78).ax, 0x0720);
    video(0x0600, 0x7000, 0x0000, 0xFFFF);   // clear a window past the corner: the whole screen
    EXPECT_EQ(readAt(24, 79).ax, 0x7020);
    EXPECT_EQ(readAt(0, 0).ax, 0x7020);
    video(0x0701, 0x1F00, 0x0A0A, 0x0505);   // corners the wrong way round: nothing happens
    EXPECT_EQ(readAt(5, 5).ax, 0x7020);
}

TEST_F(TextModeTest, FontHasTheLettersBlocksAndJoiningBoxLines)
{
    const uint8_t* font = font16();
    ASSERT_NE(font, nullptr);
    const auto glyph = [&](int c) { return font + c * 16; };
    Registers regs;
    regs.ax = 0x1130;
    regs.bx = 0x0300;
    int86(0x10, regs);
    const uint8_t* font8 = romPointer(regs.es, regs.bp);
    ASSERT_NE(font8, nullptr);
    for (int c : {'A', 'g', '0', '~'}) {
        for (int y = 0; y < 16; ++y) {
            EXPECT_EQ(glyph(c)[y], font8[c * 8 + y / 2]) << "character " << c << " line " << y;
        }
    }
    const auto rows = [&](int c, uint8_t upper, uint8_t lower) {
        for (int y = 0; y < 16; ++y) {
            EXPECT_EQ(glyph(c)[y], y < 8 ? upper : lower) << "character " << std::hex << c << " line " << y;
        }
    };
    rows(0xDB, 0xFF, 0xFF);
    rows(0xDC, 0x00, 0xFF);
    rows(0xDF, 0xFF, 0x00);
    rows(0xDD, 0xF0, 0xF0);
    rows(0xDE, 0x0F, 0x0F);

    // A box character meets the edges of its cell exactly where its lines leave it: a single
    // line on column 3 or scan line 7, a double one on columns 2 and 4 or lines 6 and 8.
    const struct {
        int code;
        const char* shape;
        int up, down, left, right;
    } boxes[] = {
        {0xB3, "vertical", 1, 1, 0, 0},
        {0xC4, "horizontal", 0, 0, 1, 1},
        {0xBA, "double vertical", 2, 2, 0, 0},
        {0xCD, "double horizontal", 0, 0, 2, 2},
        {0xDA, "top left", 0, 1, 0, 1},
        {0xBF, "top right", 0, 1, 1, 0},
        {0xC0, "bottom left", 1, 0, 0, 1},
        {0xD9, "bottom right", 1, 0, 1, 0},
        {0xC9, "double top left", 0, 2, 0, 2},
        {0xBC, "double bottom right", 2, 0, 2, 0},
        {0xC5, "cross", 1, 1, 1, 1},
        {0xCE, "double cross", 2, 2, 2, 2},
        {0xB5, "single with double left", 1, 1, 2, 0},
        {0xD7, "double vertical, single across", 2, 2, 1, 1},
        {0xD1, "double across, single down", 0, 1, 2, 2},
    };
    const auto columnsOf = [](int kind) -> uint8_t { return kind == 0 ? 0x00 : kind == 1 ? 0x10 : 0x28; };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.shape);
        const uint8_t* g = glyph(b.code);
        EXPECT_EQ(g[0], columnsOf(b.up));
        EXPECT_EQ(g[15], columnsOf(b.down));
        for (int y = 0; y < 16; ++y) {
            const bool leftRail = b.left == 1 ? y == 7 : b.left == 2 && (y == 6 || y == 8);
            const bool rightRail = b.right == 1 ? y == 7 : b.right == 2 && (y == 6 || y == 8);
            EXPECT_EQ((g[y] & 0x80) != 0, leftRail) << "left edge, line " << y;
            EXPECT_EQ((g[y] & 0x01) != 0, rightRail) << "right edge, line " << y;
        }
    }
    // An accented small letter is the letter with the accent in the free lines above it (an i
    // without its dot), a cedilla goes below; a capital is squeezed below its accent.
    const struct {
        int code;
        char letter;
        bool above;
    } accented[] = {{0x82, 'e', true}, {0x8B, 'i', true},  {0xA4, 'n', true},
                    {0x98, 'y', true}, {0x87, 'c', false}, {0x80, 'C', false}};
    for (const auto& a : accented) {
        SCOPED_TRACE(std::string("accented ") + a.letter);
        const uint8_t* g = glyph(a.code);
        const uint8_t* base = glyph(a.letter);
        const int firstKept = a.above ? 4 : 0;
        const int lastKept = a.above ? 15 : 13;
        for (int y = firstKept; y <= lastKept; ++y) {
            EXPECT_EQ(g[y], base[y]) << "line " << y;
        }
        const int accentLine = a.above ? 1 : 14;
        EXPECT_NE(g[accentLine], 0) << "no accent";
        if (a.above) {
            EXPECT_EQ(g[3], 0) << "the accent touches the letter";
        }
    }
    const uint8_t* capital = glyph(0x8E);   // A with diaeresis
    EXPECT_NE(capital[1], 0);
    EXPECT_EQ(capital[3], 0);
    EXPECT_EQ(capital[15], 0);
    for (int y = 4; y <= 14; ++y) {
        EXPECT_NE(capital[y], 0) << "the A on line " << y;
    }

    // The double corner's inner rails meet at (4, 8), its outer ones at (2, 6).
    const uint8_t* corner = glyph(0xC9);
    EXPECT_EQ(corner[6], 0x3F);
    EXPECT_EQ(corner[7], 0x20);
    EXPECT_EQ(corner[8], 0x2F);
    EXPECT_EQ(corner[9], 0x28);
}

}   // namespace
}   // namespace platform::test
