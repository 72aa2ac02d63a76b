#include "display/video.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/common/program.h"

namespace {

using Planes = std::array<std::vector<uint8_t>, 4>;

class VideoTest : public kit::ProgramTest {
protected:
    VideoTest()
    {
        platform::outw(0x3C4, 0x0604);   // sequencer memory mode: chain-4 off
        setScreenGeometry(320, 240);
        drawPage = pageSize;
        shownPage = 0;
        loadFont();
    }
    Planes snapshot() const
    {
        Planes planes;
        for (int i = 0; i < 4; ++i) {
            planes[i].assign(machine.plane(i), machine.plane(i) + 0x10000);
        }
        return planes;
    }

    // Where the addressing rule puts pixel (x, y) of the draw page, wrapping in the window as
    // the hardware does for x past the right edge.
    static void setPixel(Planes& planes, int x, int y, uint8_t colour)
    {
        planes[x & 3][(drawPage + y * pitch + (x >> 2)) & 0xFFFF] = colour;
    }

    static void modelText(Planes& planes, int x, int y, uint8_t colour, const std::string& text)
    {
        for (size_t k = 0; k < text.size(); ++k) {
            const auto ch = static_cast<uint8_t>(text[k]);
            if (ch >= 128) {
                continue;
            }
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    if ((fontGlyphs[ch * 8 + r] & (0x80 >> c)) != 0) {
                        setPixel(planes, x + 8 * static_cast<int>(k) + c, y + r, colour);
                    }
                }
            }
        }
    }

    std::vector<uint8_t> mapMasks()
    {
        std::vector<uint8_t> masks;
        for (const platform::TraceEvent& e : machine.takeTrace()) {
            if (e.kind == platform::TraceEvent::Kind::OutWord && e.port == 0x3C4 && (e.value & 0xFF) == 2) {
                masks.push_back(static_cast<uint8_t>(e.value >> 8));
            }
        }
        return masks;
    }

    void fillBackground(uint8_t colour) { fillRect(0, 0, screenWidth, screenHeight, colour); }
};

TEST_F(VideoTest, GeometryFollowsTheWidthAndHeight)
{
    setScreenGeometry(360, 360);
    EXPECT_EQ(screenWidth, 360);
    EXPECT_EQ(pitch, 90);
    EXPECT_EQ(screenHeight, 360);
    EXPECT_EQ(pageSize, 90 * 360);
    for (int y = 0; y < 360; ++y) {
        ASSERT_EQ(rowOffset[y], y * 90) << y;
    }
}

struct PixelCase {
    int16_t x;
    int16_t y;
    bool drawn;
    int plane;
    int offset;   // from drawPage
};

TEST_F(VideoTest, PutPixelPlacesInsideAndIgnoresOutside)
{
    // clang-format off
    const PixelCase cases[] = {
        {0, 0, true, 0, 0},
        {5, 2, true, 1, 2 * 80 + 1},
        {319, 239, true, 3, 239 * 80 + 79},
        {320, 0, false, 0, 0},
        {-1, 0, false, 0, 0},
        {0, 240, false, 0, 0},
        {0, -1, false, 0, 0},
    };
    // clang-format on
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Planes expected = snapshot();
        if (c.drawn) {
            expected[c.plane][drawPage + c.offset] = 0x5A;
        }
        machine.setTrace(true);
        putPixel(c.x, c.y, 0x5A);
        const std::vector<uint8_t> masks = mapMasks();
        machine.setTrace(false);
        EXPECT_TRUE(snapshot() == expected);
        if (c.drawn) {
            EXPECT_EQ(masks, std::vector<uint8_t>{static_cast<uint8_t>(1 << c.plane)});
        } else {
            EXPECT_TRUE(masks.empty());
        }
    }
}

struct SpanCase {
    int16_t x;
    int16_t length;
    std::vector<uint8_t> masks;
};

TEST_F(VideoTest, FillSpanSetsExactlyItsPixelsWithOneMaskPerByteGroup)
{
    // clang-format off
    const SpanCase cases[] = {
        {7, 74, {0x08, 0x0F, 0x01}},   // plane 3 of byte 1, bytes 2..19, plane 0 of byte 20
        {5, 2, {0x06}},                // planes 1 and 2 of byte 1
        {4, 4, {0x0F}},                // one whole group
        {1, 3, {0x0E}},
        {8, 0, {}},
        {8, -3, {}},
    };
    // clang-format on
    const int16_t y = 17;
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " + " << c.length);
        Planes expected = snapshot();
        for (int x = c.x; x < c.x + c.length; ++x) {
            setPixel(expected, x, y, 0x33);
        }
        machine.setTrace(true);
        fillSpan(c.x, y, c.length, 0x33);
        EXPECT_EQ(mapMasks(), c.masks);
        machine.setTrace(false);
        EXPECT_TRUE(snapshot() == expected);
        fillSpan(0, y, 320, 0);
    }
}

// The rate's box: each map mask once for the whole rectangle, not once a row.
TEST_F(VideoTest, FillRectFillsItsRowsAPieceAtATime)
{
    struct RectCase {
        int16_t x;
        int16_t width;
        int16_t rows;
        std::vector<uint8_t> masks;
    };
    // clang-format off
    const RectCase cases[] = {
        {7, 74, 10, {0x08, 0x0F, 0x01}},   // the rate's box: lead, 18 groups, tail
        {8, 8, 3, {0x0F}},
        {5, 2, 4, {0x06}},
        {7, 74, 0, {}},
        {7, 0, 10, {}},
    };
    // clang-format on
    for (const RectCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " + " << c.width << " x " << c.rows);
        const auto y = static_cast<int16_t>(screenHeight - 16);
        Planes expected = snapshot();
        for (int r = 0; r < c.rows; ++r) {
            for (int x = c.x; x < c.x + c.width; ++x) {
                setPixel(expected, x, y + r, 0x44);
            }
        }
        machine.setTrace(true);
        fillRect(c.x, y, c.width, c.rows, 0x44);
        EXPECT_EQ(mapMasks(), c.masks);
        machine.setTrace(false);
        EXPECT_TRUE(snapshot() == expected);
        fillRect(0, y, 320, 16, 0);
    }
}

TEST_F(VideoTest, TextIsDrawnAPlaneAtATime)
{
    ASSERT_NE(fontGlyphs, nullptr);
    struct TextCase {
        int16_t x;
        const char* text;
        std::vector<uint8_t> masks;
    };
    // clang-format off
    const TextCase cases[] = {
        {3, "AB", {0x08, 0x01, 0x02, 0x04}},   // pixels 3 .. 18, from plane 3
        {6, "W", {0x04, 0x08, 0x01, 0x02}},
        {0, "", {}},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        fillBackground(7);
        const Planes background = snapshot();
        Planes expected = background;
        modelText(expected, c.x, 20, 9, c.text);
        ASSERT_EQ(expected != background, c.text[0] != '\0') << "the glyphs are empty";
        machine.setTrace(true);
        drawText(c.x, 20, 9, c.text);
        EXPECT_EQ(mapMasks(), c.masks);
        machine.setTrace(false);
        EXPECT_TRUE(snapshot() == expected);
    }
}

// printText's black shadow one pixel down and right, then the text over it: where the two meet
// the text wins, and each plane is selected once for both, in the text's order.
TEST_F(VideoTest, PrintTextDrawsItsShadowThenTheTextAPlaneAtATime)
{
    ASSERT_NE(fontGlyphs, nullptr);
    struct ShadowCase {
        int16_t x;
        int16_t y;
        std::vector<uint8_t> masks;
    };
    // clang-format off
    const ShadowCase cases[] = {
        {8, 40, {0x01, 0x02, 0x04, 0x08}},
        {3, 40, {0x08, 0x01, 0x02, 0x04}},
        {6, static_cast<int16_t>(screenHeight - 1), {0x04, 0x08, 0x01, 0x02}},   // no room for the shadow
        {6, screenHeight, {}},
    };
    // clang-format on
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        fillBackground(7);
        Planes expected = snapshot();
        if (c.y + 1 < screenHeight) {
            modelText(expected, c.x + 1, c.y + 1, 0, "Hi 42.5");
        }
        if (c.y < screenHeight) {
            modelText(expected, c.x, c.y, 12, "Hi 42.5");
        }
        machine.setTrace(true);
        EXPECT_EQ(printText(c.x, c.y, 12, "Hi %.1f", 42.5), 7);
        EXPECT_EQ(mapMasks(), c.masks);
        machine.setTrace(false);
        EXPECT_TRUE(snapshot() == expected);
    }
}

TEST_F(VideoTest, TextRowLimits)
{
    fillBackground(7);
    const Planes before = snapshot();
    drawText(0, screenHeight, 9, "ABC");
    EXPECT_TRUE(snapshot() == before);

    // A glyph with its bottom row set shows that all eight rows are drawn at the last line.
    int bottomHeavy = -1;
    for (int ch = 33; ch < 128 && bottomHeavy < 0; ++ch) {
        if (fontGlyphs[ch * 8 + 7] != 0 && fontGlyphs[ch * 8] != 0) {
            bottomHeavy = ch;
        }
    }
    ASSERT_GE(bottomHeavy, 0);
    const std::string text(1, static_cast<char>(bottomHeavy));
    Planes expected = snapshot();
    modelText(expected, 16, screenHeight - 8, 9, text);
    drawText(16, static_cast<int16_t>(screenHeight - 8), 9, text.c_str());
    EXPECT_TRUE(snapshot() == expected);
}

// A row that runs past the end of a plane goes on at its start, and a text longer than the
// row (drawn in pieces) runs on into the rows below, as the addressing gives them.
TEST_F(VideoTest, TextWrapsAtThePlaneEndAndPastTheRow)
{
    // Appended piece by piece: gcc 12 warns falsely about a chain of + on strings.
    std::string longText = "The quick brown fox jumps over the lazy dog; ";
    longText.append(40, '#');
    longText += '!';
    struct WrapCase {
        uint16_t page;
        int16_t x;
        std::string text;
    };
    const WrapCase cases[] = {
        {static_cast<uint16_t>(0x10000 - 3 * pitch - 5), 2, "Wrap 1"},
        {0, 5, longText},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        drawPage = c.page;
        fillBackground(7);
        Planes expected = snapshot();
        modelText(expected, c.x, 0, 9, c.text);
        drawText(c.x, 0, 9, c.text.c_str());
        EXPECT_TRUE(snapshot() == expected);
    }
}

TEST_F(VideoTest, CharactersPastTheFontDrawNothingButTakeTheirCell)
{
    fillBackground(7);
    Planes expected = snapshot();
    modelText(expected, 8, 40, 9, "\x80Z\xFFY");
    drawText(8, 40, 9, "\x80Z\xFFY");
    EXPECT_TRUE(snapshot() == expected);
}

TEST_F(VideoTest, PrintTextDrawsTheShadowFirstAndCountsCharacters)
{
    fillBackground(7);
    Planes expected = snapshot();
    modelText(expected, 9, 101, 0, "42");
    modelText(expected, 8, 100, 12, "42");
    EXPECT_EQ(printText(8, 100, 12, "%d", 42), 2);
    EXPECT_TRUE(snapshot() == expected);
}

// printString keeps each place's masks from one drawing to the next: texts that follow one
// another at a place (characters changed, fewer, more, past the font, and more places than it
// keeps) each draw only their own pixels, whatever the last one left.
TEST_F(VideoTest, PrintStringAtAPlaceDrawsEachTextAfterTheLast)
{
    const std::vector<std::string> texts = {
        "47581.70 fps", "47581.70 fps", "47590.06 fps",  "9.50 fps",           "",   "123456789.25 fps",
        "H for help",   "H for help.",  "\x80\x7F\xFF!", std::string(64, 'M'), "Mi", std::string(64, 'M'),
    };
    for (int16_t x = 4; x < 8; ++x) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(::testing::Message() << x << " \"" << text << '"');
            fillBackground(7);
            Planes expected = snapshot();
            modelText(expected, x + 1, 31, 0, text);
            modelText(expected, x, 30, 12, text);
            EXPECT_EQ(printString(x, 30, 12, text.c_str()), static_cast<int>(text.size()));
            ASSERT_TRUE(snapshot() == expected);
        }
    }
    // Twenty places in turn, twice over: more than are kept.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 20; ++k) {
            SCOPED_TRACE(::testing::Message() << round << " " << k);
            const auto x = static_cast<int16_t>(3 + k);
            const auto y = static_cast<int16_t>(10 * k);
            const std::string text = std::to_string(round * 1000 + k * 37) + " line";
            fillBackground(7);
            Planes expected = snapshot();
            modelText(expected, x + 1, y + 1, 0, text);
            modelText(expected, x, y, 13, text);
            printString(x, y, 13, text.c_str());
            ASSERT_TRUE(snapshot() == expected);
        }
    }
}

// A text and its shadow near the end of a plane: where their rows would run past it they are
// drawn a copy at a time and go on at the plane's start; just clear of it, in one pass.
TEST_F(VideoTest, PrintStringNearThePlaneEnd)
{
    const std::string text = "99.99 fps";
    const int length = static_cast<int>(text.size());
    // The text's first byte on the page and the bytes its nine rows span from there.
    const int lastByte = 8 * pitch + 1 + 2 * length + 8;
    struct EndCase {
        int page;
        int16_t x;
    };
    const EndCase cases[] = {
        {0x10000 - lastByte, 0},  {0x10000 - lastByte - 1, 0}, {0x10000 - lastByte + 1, 0},
        {0x10000 - lastByte, 3},  {0x10000 - 4 * pitch, 1},    {0x10000 - 2 * length, 2},
        {0x10000 - 9 * pitch, 5},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.page << " " << c.x);
        drawPage = static_cast<uint16_t>(c.page);
        fillBackground(7);
        Planes expected = snapshot();
        modelText(expected, c.x + 1, 1, 0, text);
        modelText(expected, c.x, 0, 12, text);
        printString(c.x, 0, 12, text.c_str());
        ASSERT_TRUE(snapshot() == expected);
    }
}

TEST_F(VideoTest, PrintTextCutsLongTextAt79Characters)
{
    setScreenGeometry(400, 300);
    drawPage = 0;
    fillBackground(7);
    const std::string head(79, 'I');
    const std::string text = head + std::string(21, 'W');
    Planes expected = snapshot();
    modelText(expected, 1, 11, 0, head);
    modelText(expected, 0, 10, 12, head);
    EXPECT_EQ(printText(0, 10, 12, "%s", text.c_str()), 79);
    EXPECT_TRUE(snapshot() == expected);
}

// The rate's own formatting against the C library's "%05.2f": every rate the frame timer can
// give up to 400,000 us a frame and the slowest, the ties of eighths (ties go to even), and
// float bit patterns spread over the whole range, signs, infinities and NaNs among them.
TEST(FormatRate, WritesWhatPrintfWrites)
{
    std::vector<float> rates = {0.0f,
                                -0.0f,
                                0.004f,
                                0.005f,
                                0.015f,
                                9.995f,
                                99.995f,
                                1.5f,
                                10.0f,
                                1e6f,
                                1e17f,
                                1.8e19f,
                                3.4e38f,
                                -1.5f,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::denorm_min()};
    for (uint32_t elapsed = 1; elapsed <= 400000; ++elapsed) {
        rates.push_back(1000000.0f / static_cast<float>(elapsed));
    }
    rates.push_back(1000000.0f / static_cast<float>(0xFFFFFFFFu));
    for (int k = 0; k < 100000; ++k) {
        rates.push_back(static_cast<float>(k) / 8.0f);
    }
    for (uint64_t bits = 0; bits <= 0xFFFFFFFF; bits += 65521) {
        float f = 0;
        const auto b = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b, sizeof f);
        rates.push_back(f);
    }
    for (const float rate : rates) {
        char expected[kRateText];
        const int expectedLength =
            std::snprintf(expected, sizeof expected, "%05.2f", static_cast<double>(rate));
        char text[kRateText];
        const int length = formatRate(rate, text);
        ASSERT_STREQ(text, expected) << "bits " << std::hex << std::bit_cast<uint32_t>(rate);
        ASSERT_EQ(length, expectedLength);
    }
}

// Counts the retraces the machine reports to its host.
class RetraceHost : public platform::VirtualHost {
public:
    void verticalRetrace(const platform::Machine&) override { ++retraces; }
    int retraces = 0;
};

TEST(ShowPageTest, ReturnsAtTheStartOfTheNextRetraceWithThePageLatched)
{
    kit::TestMachine<RetraceHost> rig;
    RetraceHost& host = rig.host;
    platform::Machine& machine = rig.machine;
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::int86(0x10, regs);
    while ((platform::inb(0x3DA) & 0x08) == 0) {
    }
    const int before = host.retraces;
    const uint64_t start = host.nowNs();
    machine.setTrace(true);
    showPage(0x1234);
    std::vector<platform::TraceEvent> trace = machine.takeTrace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], (platform::TraceEvent{platform::TraceEvent::Kind::OutWord, 0x3D4, 0x120C}));
    EXPECT_EQ(trace[1], (platform::TraceEvent{platform::TraceEvent::Kind::OutWord, 0x3D4, 0x340D}));
    EXPECT_EQ(trace[2].port, 0x3DA);
    EXPECT_EQ(host.retraces, before + 1);
    EXPECT_EQ(machine.latchedStartAddress(), 0x1234);
    EXPECT_NE(platform::inb(0x3DA) & 0x08, 0);
    // A whole frame lay between the retrace it was called in and the one it returned at.
    const double frameNs = 1e9 / machine.timing().frameRateHz;
    EXPECT_GT(static_cast<double>(host.nowNs() - start), 0.9 * frameNs);
    EXPECT_LT(static_cast<double>(host.nowNs() - start), frameNs);
}

TEST_F(VideoTest, PaletteTakesSixBitComponentsEntryZeroFirst)
{
    std::vector<uint8_t> rgb(768, 0xFF);
    setPalette(rgb.data());
    for (int e = 0; e < 256; ++e) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(machine.dac()[e][c], 63) << e << " " << c;
        }
    }
    for (int i = 0; i < 768; ++i) {
        rgb[i] = static_cast<uint8_t>(i * 7);
    }
    setPalette(rgb.data());
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(machine.dac()[i / 3][i % 3], static_cast<uint8_t>(i * 7) >> 2) << i;
    }
}

}   // namespace
