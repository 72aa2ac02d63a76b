// The program run whole on an emulated machine, watched at every frame boundary: what no single
// picture shows. The host's frame-timer start is the boundary: the previous frame has been
// shown, its rate printed and the pages swapped; the next frame has not begun to draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/velmora.h"
#include "display/video.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/scan_codes.h"
#include "raycast/view.h"
#include "render/sky.h"
#include "resources/resource.h"
#include "tests/common/files.h"
#include "tests/common/program.h"
#include "world/grid.h"
#include "world/player.h"
#include "world/state.h"

namespace {

namespace fs = std::filesystem;

using platform::scan::kEsc;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kStepLeft = 0x4F;
constexpr uint8_t kStepRight = 0x51;
constexpr uint8_t kTurnAround = 0x4C;
constexpr uint8_t kFloorKey = 0x21;
constexpr uint8_t kSkyKey = 0x1F;
constexpr uint8_t kShrink = 0x33;
constexpr uint8_t kEnlarge = 0x34;
constexpr uint8_t kRateColour = 12;
constexpr uint32_t kSeventyFps = 14286;

// Calls the test at every frame boundary and gives each frame a chosen length.
class FrameHost : public platform::VirtualHost {
public:
    void frameTimerStart() override
    {
        platform::VirtualHost::frameTimerStart();
        if (atFrame) {
            atFrame(frames);
        }
        ++frames;
    }
    void frameTimerStop() override
    {
        platform::VirtualHost::frameTimerStop();
        ++stops;
        if (atStop) {
            atStop();
        }
    }
    uint32_t frameTimerElapsed() override
    {
        lastElapsed = frameTimes[static_cast<size_t>(frames - 1) % frameTimes.size()];
        return lastElapsed;
    }
    void videoModeSetting(const platform::Machine&) override
    {
        if (beforeModeSet) {
            beforeModeSet();
        }
    }

    std::function<void(int)> atFrame;   // frame k (from 0) is about to be drawn
    std::function<void()> atStop;       // a frame has been shown, its rate not yet printed
    std::function<void()> beforeModeSet;
    std::vector<uint32_t> frameTimes{kSeventyFps};   // frame k lasts frameTimes[k % size]
    int frames = 0;
    int stops = 0;
    uint32_t lastElapsed = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool contains(int x, int y) const
    {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// Where the frame loop puts its texts: the rate strip that is cleared after every swap, and the
// hint with its shadow.
Rect rateStrip()
{
    return {7, screenHeight - 16, 74, 10};
}
Rect hintBox()
{
    return {screenWidth - 86, screenHeight - 15, 81, 9};
}
Rect viewRect()
{
    return {4 * ((screenWidth - viewWidth) >> 3), (screenHeight - viewHeight) >> 1, viewWidth, viewHeight};
}

// The whole program, run in the data folder; the binary runs every test in one process, and
// each starts from the program's start values.
class FrameLoop : public kit::ProgramTestOn<FrameHost> {
protected:
    void SetUp() override
    {
        machine.setMousePresent(true);
        machine.setJoystick(false);
    }

    // Runs the program in the 320x240 mode; Esc is tapped before frame lastFrame is drawn.
    int run(int lastFrame)
    {
        auto test = host.atFrame;
        host.atFrame = [this, test, lastFrame](int k) {
            if (test) {
                test(k);
            }
            if (k == lastFrame) {
                tap(kEsc);
            }
        };
        char name[] = "velmora";
        char mode[] = "3";
        char* argv[] = {name, mode, nullptr};
        testing::internal::CaptureStdout();
        const int status = runVelmora(2, argv);
        testing::internal::GetCapturedStdout();
        return status;
    }

    void press(uint8_t code) { machine.keyboardInput(code); }
    void release(uint8_t code) { machine.keyboardInput(static_cast<uint8_t>(code | 0x80)); }
    void tap(uint8_t code)
    {
        press(code);
        release(code);
    }

    uint8_t pixel(uint16_t page, int x, int y) const
    {
        const int bytesPerRow = screenWidth / 4;
        return machine.plane(x & 3)[static_cast<uint16_t>(page + y * bytesPerRow + (x >> 2))];
    }

    // Pixels of the rate strip of a page that differ from the text printed there: glyph
    // pixels in the rate colour, their shadow black, and (exact) everything else black too.
    std::string stripProblem(uint16_t page, const std::string& text, bool exact) const
    {
        const Rect strip = rateStrip();
        std::vector<int> want(static_cast<size_t>(strip.width * strip.height), exact ? 0 : -1);
        auto mark = [&](int x, int y, int colour) {
            if (strip.contains(x, y)) {
                want[static_cast<size_t>((y - strip.top) * strip.width + x - strip.left)] = colour;
            }
        };
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < text.size(); ++i) {
                const uint8_t* glyph = fontGlyphs + 8 * static_cast<uint8_t>(text[i]);
                for (int r = 0; r < 8; ++r) {
                    for (int c = 0; c < 8; ++c) {
                        if ((glyph[r] & (0x80 >> c)) != 0) {
                            const int x = 8 + 8 * static_cast<int>(i) + c;
                            const int y = screenHeight - 15 + r;
                            pass == 0 ? mark(x + 1, y + 1, 0) : mark(x, y, kRateColour);
                        }
                    }
                }
            }
        }
        for (int y = strip.top; y < strip.top + strip.height; ++y) {
            for (int x = strip.left; x < strip.left + strip.width; ++x) {
                const int w = want[static_cast<size_t>((y - strip.top) * strip.width + x - strip.left)];
                if (w >= 0 && pixel(page, x, y) != w) {
                    std::ostringstream out;
                    out << "page " << page << " pixel (" << x << ", " << y << ") is "
                        << int{pixel(page, x, y)} << ", not " << w << " of \"" << text << "\"";
                    return out.str();
                }
            }
        }
        return "";
    }

    kit::InDirectory inData_{VELMORA_DATA_DIR};
};

std::string rateText(uint32_t elapsed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%05.2f fps",
                  static_cast<double>(1000000.0f / static_cast<float>(elapsed)));
    return text;
}

TEST_F(FrameLoop, AWindowChangeBlanksBothPagesOutsideTheWindowAndTheyStayBlank)
{
    // Sixteen steps down (the last one clamped to the smallest window), four back up; every
    // third frame, so that each change is drawn before the next.
    std::vector<int> changeAt;
    for (int i = 0; i < 20; ++i) {
        changeAt.push_back(2 + 3 * i);
    }
    Rect drawn;             // the window that the frame just finished was drawn in
    bool changed = false;   // that frame set up a new window
    int blankPagesSeen = 0;
    int smallest = INT16_MAX;
    std::string problem;
    host.atFrame = [&](int k) {
        if (k == 0 || !problem.empty()) {
            return;
        }
        if (viewChanged == 0) {
            drawn = viewRect();
            smallest = std::min(smallest, drawn.width);
        }
        const int bytesPerRow = screenWidth / 4;
        for (int p = 0; p < 4 && problem.empty(); ++p) {
            const uint8_t* plane = machine.plane(p);
            for (uint32_t offset = 0; offset < 2u * pageSize; ++offset) {
                const uint16_t page = offset < pageSize ? 0 : pageSize;
                const uint32_t inPage = offset - page;
                const int y = static_cast<int>(inPage) / bytesPerRow;
                const int x = static_cast<int>(inPage) % bytesPerRow * 4 + p;
                // After a change the page that is drawn next has only been cleared.
                const bool mayShow =
                    !(changed && page == drawPage) && y < screenHeight &&
                    (drawn.contains(x, y) || rateStrip().contains(x, y) || hintBox().contains(x, y));
                if (plane[offset] != 0 && !mayShow) {
                    std::ostringstream out;
                    out << "before frame " << k << ": page " << page << " pixel (" << x << ", " << y
                        << ") is " << int{plane[offset]} << " outside the " << drawn.width << "x"
                        << drawn.height << " window"
                        << (changed && page == drawPage ? " on the page cleared for the next frame" : "");
                    problem = out.str();
                    break;
                }
            }
        }
        blankPagesSeen += changed ? 1 : 0;
        changed = viewChanged != 0;
        if (changed) {
            // Whatever the pages hold, the next frame must blank them before it draws.
            const uint8_t mask = machine.sequencer(2);
            selectPlanes(0x0F);
            for (uint32_t offset = 0; offset < 2u * pageSize; ++offset) {
                platform::videoStore(static_cast<uint16_t>(offset), 0xFF);
            }
            selectPlanes(mask);
        }
        for (int at : changeAt) {
            if (k == at) {
                tap(at < 2 + 3 * 16 ? kShrink : kEnlarge);
            }
        }
    };
    ASSERT_EQ(run(2 + 3 * 20 + 6), 0);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(smallest, screenWidth >> 5);
    EXPECT_EQ(blankPagesSeen, 20);
    EXPECT_EQ(viewWidth, (screenWidth >> 5) + 4 * (screenWidth >> 4));
}

TEST_F(FrameLoop, TheScrollingTextureComesBackAfterAsManyFramesAsItHasColumns)
{
    int columns = 0;
    std::vector<int> wrong;
    std::vector<int> backAtStart;
    host.atFrame = [&](int k) {
        const Texture& banner = *scrollTexture;
        columns = banner.columns;
        const long offset = banner.data - scrollBase;
        // One column a frame towards higher column numbers: the data moves back by a column.
        const long want = static_cast<long>((columns - k % columns) % columns) * banner.rows;
        if (offset != want) {
            wrong.push_back(k);
        }
        if (offset == 0) {
            backAtStart.push_back(k);
        }
    };
    constexpr int kLast = 257;
    ASSERT_EQ(run(kLast), 0);
    ASSERT_GT(columns, 1);
    ASSERT_LE(2 * columns, kLast) << "the run sees the texture come back twice";
    EXPECT_EQ(wrong, std::vector<int>{});
    std::vector<int> multiples;
    for (int k = 0; k <= kLast; k += columns) {
        multiples.push_back(k);
    }
    EXPECT_EQ(backAtStart, multiples);
}

TEST_F(FrameLoop, TheFlickeringWallIsMirroredOnEveryOtherFrame)
{
    // The player walks up to the flickering face and stands before it, the sky off, so that
    // nothing else on the screen moves: its pictures alternate.
    struct Hold {
        uint8_t key;
        int from;
        int to;
    };
    // clang-format off
    const std::vector<Hold> route = {
        {kLeft, 1, 9},   {kUp, 9, 17},   {kLeft, 17, 25},   // north up column 2 to row 5, face +x
        {kUp, 25, 32},   {kLeft, 32, 40},                     // east to (4.5, 5.5), face +y
        {kSkyKey, 40, 41},
    };
    // clang-format on
    std::vector<int> bits;
    std::vector<platform::Picture> pictures;
    host.atFrame = [&](int k) {
        const uint8_t texture = worldGrid[6][4].faceY.texture;
        bits.push_back(texture & 0x80);
        EXPECT_EQ(texture & 0x7F, 4) << "frame " << k;
        for (const Hold& h : route) {
            if (k == h.from) {
                press(h.key);
            }
            if (k == h.to) {
                release(h.key);
            }
        }
        if (k >= 43 && k <= 48) {
            pictures.emplace_back();
            machine.scanOut(pictures.back());
        }
    };
    ASSERT_EQ(run(49), 0);
    for (size_t k = 0; k < bits.size(); ++k) {
        EXPECT_EQ(bits[k], (k & 1) != 0 ? 0x80 : 0) << "before frame " << k;
    }
    EXPECT_NEAR(playerX, 0x48000, 0x100);
    EXPECT_NEAR(playerY, 0x58000, 0x100);
    ASSERT_EQ(pictures.size(), 6u);
    for (size_t i = 0; i + 1 < pictures.size(); ++i) {
        EXPECT_NE(pictures[i].rgb, pictures[i + 1].rgb) << "pictures " << i << " and " << i + 1;
        if (i + 2 < pictures.size()) {
            EXPECT_EQ(pictures[i].rgb, pictures[i + 2].rgb) << "pictures " << i << " and " << i + 2;
        }
    }
}

TEST_F(FrameLoop, TheRateLandsOnTheShownPageAndNeverStaysBehind)
{
    // Rates of 70, 30, 0 (a timer overflow), 90 and 4 frames a second in turn; the window
    // shrinks to its smallest so that the strip is on black and must hold exactly the text.
    host.frameTimes = {kSeventyFps, 33333, 0xFFFFFFFF, 11111, 250000};
    std::vector<std::string> problems;
    int checked = 0;
    host.atFrame = [&](int k) {
        if (k >= 1 && k <= 16) {
            tap(kShrink);
        }
        if (k == 0) {
            return;
        }
        const uint16_t shown = machine.latchedStartAddress();
        const std::string text = rateText(host.lastElapsed);
        if (shown != shownPage || drawPage == shownPage || (drawPage != 0 && drawPage != pageSize)) {
            problems.push_back("before frame " + std::to_string(k) + ": page " + std::to_string(shown) +
                               " on display, shownPage " + std::to_string(shownPage) + ", drawPage " +
                               std::to_string(drawPage));
            return;
        }
        // Frames 17 and 18 are drawn in the smallest window: from then on both pages have it.
        const std::string onShown = stripProblem(shown, text, k >= 19);
        const std::string onDrawn = stripProblem(drawPage, "", true);
        for (const std::string& p : {onShown, onDrawn}) {
            if (!p.empty()) {
                problems.push_back("before frame " + std::to_string(k) + ": " + p);
            }
        }
        ++checked;
    };
    ASSERT_EQ(run(30), 0);
    EXPECT_EQ(checked, 30);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(rateText(0xFFFFFFFF), "00.00 fps");
}

TEST_F(FrameLoop, EscDuringAFrameFinishesShowsAndRatesThatFrame)
{
    // Esc comes after frame kLast has started its timer; the state is read as the program
    // leaves graphics, and after each frame has been shown.
    constexpr int kLast = 4;
    uint16_t lastDrawn = 0;
    uint16_t skyAtStart = 0;
    uint16_t skyAtStop = 0;
    struct AtEnd {
        int frames = -1;
        int stops = -1;
        uint16_t shown = 0;
        uint16_t shownPage = 0;
        uint16_t drawPage = 0;
        std::string strip;
        std::string otherStrip;
        uint8_t flicker = 0;
    } end;
    host.atFrame = [&](int k) {
        if (k == 0) {
            skyAtStart = skyOrigin;
        }
        lastDrawn = drawPage;
    };
    host.atStop = [&] { skyAtStop = skyOrigin; };
    host.beforeModeSet = [&] {
        if (host.frames == 0) {
            return;
        }
        end.frames = host.frames;
        end.stops = host.stops;
        end.shown = machine.latchedStartAddress();
        end.shownPage = shownPage;
        end.drawPage = drawPage;
        end.strip = stripProblem(end.shown, rateText(kSeventyFps), false);
        end.otherStrip = stripProblem(drawPage, "", true);
        end.flicker = worldGrid[6][4].faceY.texture & 0x80;
    };
    ASSERT_EQ(run(kLast), 0);
    EXPECT_EQ(end.frames, kLast + 1);
    EXPECT_EQ(end.stops, kLast + 1);
    EXPECT_EQ(end.shown, lastDrawn);
    EXPECT_EQ(end.shownPage, lastDrawn);
    EXPECT_NE(end.drawPage, lastDrawn);
    EXPECT_EQ(end.strip, "");
    EXPECT_EQ(end.otherStrip, "");
    EXPECT_EQ(end.flicker, 0x80);
    EXPECT_EQ(skyAtStop, static_cast<uint16_t>(skyAtStart + (kLast + 1) * kSkyDrift));
}

// ---- the walk ------------------------------------------------------------------------------

struct Point {
    int64_t x;
    int64_t y;
};

// Whether the path from a to b meets the face on the line X = line (or Y = line, swapped)
// from `from` to from + 1 cell, ends included.
bool meetsFace(Point a, Point b, int64_t line, int64_t from, bool onX)
{
    if (!onX) {
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    const int64_t to = from + 0x10000;
    if (a.x == b.x) {
        return a.x == line && std::max(a.y, b.y) >= from && std::min(a.y, b.y) <= to;
    }
    if ((a.x < line && b.x < line) || (a.x > line && b.x > line)) {
        return false;
    }
    // y at the line, times den > 0, compared without division.
    int64_t den = b.x - a.x;
    int64_t num = a.y * den + (b.y - a.y) * (line - a.x);
    if (den < 0) {
        den = -den;
        num = -num;
    }
    return num >= from * den && num <= to * den;
}

struct Face {
    bool onX;
    int x;
    int y;
    const char* what;
    int64_t line() const { return (onX ? x : y) * int64_t{0x10000}; }
    int64_t from() const { return (onX ? y : x) * int64_t{0x10000}; }
    bool met(Point a, Point b) const { return meetsFace(a, b, line(), from(), onX); }
    // The player stands at the guard distance before the face, within its length.
    bool reached(Point p) const
    {
        const int64_t across = onX ? p.x : p.y;
        const int64_t along = onX ? p.y : p.x;
        return std::abs(across - line()) <= 0x1000 && along >= from() && along <= from() + 0x10000;
    }
};

struct Step {
    std::vector<uint8_t> keys;   // held together
    int frames;
};

TEST_F(FrameLoop, TheWalkThroughTheRoomNeverCrossesABlockingFaceNorLeavesTheRoom)
{
    // clang-format off
    const std::vector<Step> walk = {
        {{kUp}, 5},                     // into the solid wall on X = 2
        {{kLeft}, 8}, {{kUp}, 16},       // north up column 2 to row 3
        {{kShrink}, 1}, {{kShrink}, 1}, {{kShrink}, 1},
        {{kRight}, 8}, {{kUp}, 10},      // west through both grilles of row 3 to the brick wall
        {{kRight}, 8}, {{kFloorKey}, 1},
        {{kUp}, 24},                    // south down column 0, past the mirrors, to the mirror on Y = 9
        {{kRight}, 8}, {{kSkyKey}, 1},
        {{kUp}, 36},                    // east along row 8 through the grille on X = 6, to the wall
        {{kEnlarge}, 1}, {{kEnlarge}, 1}, {{kEnlarge}, 1},
        {{kRight}, 8}, {{kUp}, 14},      // north up column 8
        {{kRight}, 8}, {{kUp}, 12},      // west along row 5 to the mirror on X = 6
        {{kRight}, 8}, {{kUp}, 8},       // south to the bars on Y = 7
        {{kLeft}, 4}, {{kUp}, 6},        // diagonally into the corner of the bars and X = 6
        {{kStepLeft}, 6}, {{kStepRight}, 12},
        {{kUp, kLeft}, 12},             // circling along the walls
        {{kFloorKey}, 1}, {{kSkyKey}, 1},
        {{kTurnAround}, 1}, {{kUp, kStepRight}, 16}, {{kDown, kStepLeft}, 16},
    };
    // clang-format on
    std::vector<std::pair<int, uint8_t>> events;   // (frame, make or break code)
    int frame = 1;
    for (const Step& s : walk) {
        for (uint8_t key : s.keys) {
            events.emplace_back(frame, key);
            events.emplace_back(frame + s.frames, static_cast<uint8_t>(key | 0x80));
        }
        frame += s.frames;
    }
    const int last = frame + 1;

    // clang-format off
    const std::vector<Face> mustReach = {
        {true, 2, 7, "the solid wall on X = 2"},         {true, 0, 3, "the brick wall on X = 0"},
        {false, 0, 9, "the mirror on Y = 9"},            {true, 6, 5, "the mirror on X = 6"},
        {false, 6, 7, "the blocking bars on Y = 7"},     {true, 9, 8, "the room's wall on X = 9"},
    };
    // clang-format on
    const std::vector<Face> mustCross = {
        {true, 2, 3, "the grille on X = 2"},
        {true, 1, 3, "the grille on X = 1"},
        {true, 6, 8, "the grille on X = 6"},
    };
    std::vector<bool> reached(mustReach.size(), false);
    std::vector<bool> crossed(mustCross.size(), false);
    std::vector<std::string> problems;
    std::vector<Point> path;
    int smallest = INT16_MAX;
    int flagStates = 0;
    host.atFrame = [&](int k) {
        const Point now{playerX, playerY};
        if (!path.empty()) {
            const Point before = path.back();
            for (int y = 0; y < kGridSize; ++y) {
                for (int x = 0; x < kGridSize; ++x) {
                    for (const bool onX : {true, false}) {
                        const WallFace& f = onX ? worldGrid[y][x].faceX : worldGrid[y][x].faceY;
                        if ((f.kind & WallKind::Blocking) != 0 && Face{onX, x, y, ""}.met(before, now)) {
                            std::ostringstream out;
                            out << "frame " << k - 1 << " moved from (" << before.x / 65536.0 << ", "
                                << before.y / 65536.0 << ") to (" << now.x / 65536.0 << ", "
                                << now.y / 65536.0 << ") across face" << (onX ? "X" : "Y") << " of cell ("
                                << x << ", " << y << ")";
                            problems.push_back(out.str());
                        }
                    }
                }
            }
            for (size_t i = 0; i < mustCross.size(); ++i) {
                crossed[i] = crossed[i] || mustCross[i].met(before, now);
            }
        }
        if (now.x <= 0 || now.x >= 9 * 0x10000 || now.y <= 0 || now.y >= 9 * 0x10000) {
            problems.push_back("before frame " + std::to_string(k) + " the player is outside the room");
        }
        for (size_t i = 0; i < mustReach.size(); ++i) {
            reached[i] = reached[i] || mustReach[i].reached(now);
        }
        path.push_back(now);
        smallest = std::min(smallest, static_cast<int>(viewWidth));
        flagStates |= 1 << displayFlags;
        for (const auto& [at, code] : events) {
            if (at == k) {
                machine.keyboardInput(code);
            }
        }
    };
    ASSERT_EQ(run(last), 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
    for (size_t i = 0; i < mustReach.size(); ++i) {
        EXPECT_TRUE(reached[i]) << "the walk never reached " << mustReach[i].what;
    }
    for (size_t i = 0; i < mustCross.size(); ++i) {
        EXPECT_TRUE(crossed[i]) << "the walk never went through " << mustCross[i].what;
    }
    EXPECT_EQ(smallest, screenWidth - 3 * (screenWidth >> 4));
    EXPECT_EQ(viewWidth, screenWidth);
    EXPECT_EQ(flagStates, 1 << 0 | 1 << 1 | 1 << 2 | 1 << 3) << "floor and sky in every combination";
}

}   // namespace
