#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/reset.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "support/fixed.h"
#include "tests/common/machine.h"
#include "world/grid.h"
#include "world/player.h"
#include "world/state.h"

namespace {

using platform::scan::kEsc;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kPadMinus = 0x4A;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kPad5 = 0x4C;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kPadPlus = 0x4E;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kF = 0x21;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kH = 0x23;
constexpr uint8_t kJ = 0x24;
constexpr uint8_t kComma = 0x33;
constexpr uint8_t kPeriod = 0x34;

constexpr Fixed kCell = 0x10000;
constexpr Fixed kGuard = 0x1000;
constexpr Fixed kMid = 0x108000;   // the middle of cell 16, far from every edge of the grid

// The machine comes first, with a mouse, so that the devices find it when they are built.
struct MachineWithMouse : kit::TestMachine<> {
    MachineWithMouse() { machine.setMousePresent(true); }
};

class Player : public ::testing::Test {
protected:
    // An open grid and the player's start values, moved to the middle of it.
    Player()
    {
        resetProgramState();
        setPlayerStart();
        place(kMid, kMid, 0);
    }
    ~Player() override { resetProgramState(); }

    void place(Fixed x, Fixed y, Angle angle)
    {
        playerX = x;
        playerY = y;
        playerAngle = angle;
    }

    // One frame as the loop runs it: the heading of the frame drawn, then the move.
    void frame()
    {
        setHeading();
        lastPlayerAngle = playerAngle;
        movePlayer(keyboard, mouse, joystick);
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }

    // As the interrupt does: a key that goes down counts a press.
    void hold(std::initializer_list<uint8_t> codes)
    {
        for (uint8_t code : codes) {
            if (keyboard.keys[code].down == 0) {
                keyboard.keys[code].down = 1;
                ++keyboard.keys[code].presses;
            }
        }
    }

    void releaseAll()
    {
        for (KeyState& key : keyboard.keys) {
            key.down = 0;
            key.presses = 0;
        }
    }

    static void wall(int x, int y, bool onX, uint8_t code)
    {
        setFace(onX ? worldGrid[y][x].faceX : worldGrid[y][x].faceY, code);
    }

    MachineWithMouse rig;
    Keyboard keyboard;
    Mouse mouse;
    Joystick joystick{0, 65535};
};

// ---- speeds ---------------------------------------------------------------------------------

struct SpeedCase {
    const char* name;
    std::vector<uint8_t> keys;
    Fixed dx, dy;   // heading 0: forward along +x, side toward -y
    int32_t turn;
    int32_t eye;
};

TEST_F(Player, SpeedsOfKeysAloneAndTogether)
{
    // clang-format off
    const SpeedCase cases[] = {
        {"Up", {kUp}, 0x4000, 0, 0, 0},
        {"Down", {kDown}, -0x4000, 0, 0, 0},
        {"Up+Down", {kUp, kDown}, 0, 0, 0, 0},
        {"End", {kEnd}, 0, 0x4000, 0, 0},
        {"PgDn", {kPgDn}, 0, -0x4000, 0, 0},
        {"End+PgDn", {kEnd, kPgDn}, 0, 0, 0, 0},
        {"Up+PgDn", {kUp, kPgDn}, 0x4000, -0x4000, 0, 0},
        {"Home", {kHome}, 0, 0, 0x40, 0},
        {"PgUp", {kPgUp}, 0, 0, -0x40, 0},
        {"Left", {kLeft}, 0, 0, 0x800, 0},
        {"Right", {kRight}, 0, 0, -0x800, 0},
        {"Left+Right", {kLeft, kRight}, 0, 0, 0, 0},
        {"pad 5", {kPad5}, 0, 0, 0x8000, 0},
        {"Home+Left+pad 5", {kHome, kLeft, kPad5}, 0, 0, 0x8840, 0},
        {"Up+Left: this frame's step keeps the drawn heading", {kUp, kLeft}, 0x4000, 0, 0x800, 0},
        {"pad -", {kPadMinus}, 0, 0, 0, -0x2000},
        {"pad +", {kPadPlus}, 0, 0, 0, 0x2000},
        {"pad - and +", {kPadMinus, kPadPlus}, 0, 0, 0, 0},
    };
    // clang-format on
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        releaseAll();
        place(kMid, kMid, 0);
        eyeHeight = 0x8000;
        for (uint8_t key : c.keys) {
            hold({key});
        }
        frame();
        EXPECT_EQ(moveX, c.dx);
        EXPECT_EQ(moveY, c.dy);
        EXPECT_EQ(playerX, kMid + c.dx);
        EXPECT_EQ(playerY, kMid + c.dy);
        EXPECT_EQ(playerAngle, static_cast<Angle>(c.turn));
        EXPECT_EQ(eyeHeight, 0x8000 + c.eye);
    }
}

struct HeadingCase {
    Angle angle;
    uint8_t key;
    Fixed dx, dy;
};

TEST_F(Player, StepFollowsTheHeadingDrawn)
{
    // clang-format off
    const HeadingCase cases[] = {
        {0x4000, kUp, 0, 0x4000},
        {0x2000, kUp, 0x2D41, 0x2D41},   // 0xB504 and 0xB505 times a quarter, rounded down
        {0x8000, kUp, -0x4000, 0},       // the sine of a half turn is 1 raw
        {0x4000, kPgDn, 0x4000, 0},      // side: a quarter turn below the heading
        {0xC000, kDown, 0, 0x4000},
    };
    // clang-format on
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.angle);
        releaseAll();
        place(kMid, kMid, c.angle);
        hold({c.key});
        frame();
        EXPECT_EQ(playerX - kMid, c.dx);
        EXPECT_EQ(playerY - kMid, c.dy);
    }
}

TEST_F(Player, SpeedsAreLimitedToJustUnderACell)
{
    rig.machine.mouseMotion(0, -1000);   // forward 512000
    frame();
    EXPECT_EQ(playerX - kMid, 0xFF00);

    place(kMid, kMid, 0);
    rig.machine.setMouseButtons(2);
    rig.machine.mouseMotion(-1000, 0);   // side -512000
    frame();
    EXPECT_EQ(playerY - kMid, 0xFF00);
}

// ---- a tap against a held key, through the keyboard interrupt ----

TEST_F(Player, TapActsOnceAndAHeldKeyEveryFrame)
{
    installKeyboardHandler();
    chainKeyboard = 0;
    auto deliver = [&](std::initializer_list<uint8_t> codes) {
        for (uint8_t code : codes) {
            rig.machine.keyboardInput(code);
        }
    };

    deliver({kLeft, kLeft | 0x80});
    frame();
    EXPECT_EQ(playerAngle, 0x800);
    frame();
    EXPECT_EQ(playerAngle, 0x800);

    deliver({kLeft, kLeft | 0x80, kLeft, kLeft | 0x80});   // twice between two frames
    frame();
    EXPECT_EQ(playerAngle, 0x1000);

    deliver({kLeft});
    frame();
    deliver({kLeft});   // the keyboard's repeat changes nothing
    frame();
    frame();
    EXPECT_EQ(playerAngle, 0x2800);
    deliver({kLeft | 0x80});
    frame();
    EXPECT_EQ(playerAngle, 0x2800);

    removeKeyboardHandler();
    chainKeyboard = 1;
}

// ---- walls ----------------------------------------------------------------------------------

struct KindCase {
    uint8_t code;
    bool stops;
};

struct Direction {
    Angle angle;
    int x, y;   // the cell whose face stands on the line two lines ahead
    bool onX;
    Fixed stopX, stopY;
};

TEST_F(Player, StraightIntoFacesOfEveryKind)
{
    // clang-format off
    const KindCase kinds[] = {
        {0x01, true}, {0x03, false}, {0x83, false}, {0x05, true}, {0x06, true},
        {0x86, true}, {0x07, true},  {0x08, true},  {0x09, false}, {0x8A, true},
    };
    // clang-format on
    // clang-format off
    const Direction directions[] = {
        {0x0000, 18, 16, true, 18 * kCell - kGuard, kMid},
        {0x4000, 16, 18, false, kMid, 18 * kCell - kGuard},
        {0x8000, 15, 16, true, 15 * kCell + kGuard, kMid},
    };
    // clang-format on
    const int n = 12;   // three cells
    for (const Direction& d : directions) {
        for (const KindCase& k : kinds) {
            SCOPED_TRACE(testing::Message() << "angle " << d.angle << " code " << int(k.code));
            std::memset(worldGrid, 0, sizeof(worldGrid));
            wall(d.x, d.y, d.onX, k.code);
            releaseAll();
            place(kMid, kMid, d.angle);
            hold({kUp});
            frames(n);
            const Fixed freeX = kMid + n * fixedMul(cosOf(d.angle), 0x4000);
            const Fixed freeY = kMid + n * fixedMul(sinOf(d.angle), 0x4000);
            EXPECT_EQ(playerX, k.stops ? d.stopX : freeX);
            EXPECT_EQ(playerY, k.stops ? d.stopY : freeY);
            EXPECT_EQ(playerAngle, d.angle);
        }
    }
}

// The direction of a step as an Angle, computed as the slide turn computes it.
Angle stepAngle(Fixed mx, Fixed my)
{
    const double a =
        std::atan2(-static_cast<double>(my), static_cast<double>(mx)) * (-32768.0) / 3.141592653589793;
    return static_cast<Angle>(static_cast<int32_t>(a));
}

TEST_F(Player, ObliqueWalkSlidesAndTurnsAQuarterOfTheDifference)
{
    wall(17, 16, true, 0x01);
    const Angle heading = 0x1000;
    place(kMid, kMid, heading);
    hold({kUp});
    const Fixed mx = fixedMul(cosOf(heading), 0x4000);
    const Fixed my = fixedMul(sinOf(heading), 0x4000);
    const Fixed planeX = 17 * kCell - kGuard;

    frame();   // still short of the plane
    ASSERT_EQ(playerX, kMid + mx);
    ASSERT_LT(playerX + mx, 17 * kCell);
    ASSERT_GT(playerX + mx, planeX);
    const Fixed x1 = playerX;
    const Fixed y1 = playerY;

    frame();   // crosses the plane: x ends on it, y goes on unchanged
    EXPECT_EQ(playerX, planeX);
    EXPECT_EQ(playerY, y1 + my);
    const Angle slide = stepAngle(planeX - x1, my);
    ASSERT_GT(slide, heading);
    ASSERT_LT(slide, 0x4000);
    EXPECT_EQ(playerAngle, static_cast<Angle>(heading + (slide - heading) / 4));

    // On the plane the step runs along the wall, straight along +y.
    const Angle before = playerAngle;
    const Fixed y2 = playerY;
    frame();
    EXPECT_EQ(playerX, planeX);
    EXPECT_EQ(playerY, y2 + fixedMul(sinOf(before), 0x4000));
    EXPECT_EQ(playerAngle, static_cast<Angle>(before + (0x4000 - before) / 4));
}

struct NoTurnCase {
    const char* name;
    Angle angle;
    uint8_t key;
};

TEST_F(Player, NoTurnAtAQuarterTurnOrMore)
{
    // clang-format off
    const NoTurnCase cases[] = {
        {"backing in, heading perpendicular", 0x8000, kDown},
        {"strafing in, slide exactly a quarter turn off", 0x4000, kPgDn},
    };
    // clang-format on
    for (const NoTurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(worldGrid, 0, sizeof(worldGrid));
        wall(17, 16, true, 0x01);
        releaseAll();
        place(kMid, kMid, c.angle);
        hold({c.key});
        frames(6);
        EXPECT_EQ(playerX, 17 * kCell - kGuard);
        EXPECT_EQ(playerAngle, c.angle);
    }
}

struct EndCase {
    const char* name;
    bool alongY;   // walking +y past faces near the line Y = 17, else +x past X = 17
    int x, y;
    bool onX;
    uint8_t code;
    Fixed across;   // the coordinate that does not change
    bool stops;
};

TEST_F(Player, PassingTheEndOfAFace)
{
    // From the middle of cell (16, 16), one cell in four frames.
    // clang-format off
    const EndCase cases[] = {
        {"row behind, 1/32 beyond its end", false, 17, 15, true, 0x01, 16 * kCell + 0x800, true},
        {"row behind, just under 1/16 beyond", false, 17, 15, true, 0x01, 16 * kCell + 0xFFF, true},
        {"row behind, 1/16 beyond", false, 17, 15, true, 0x01, 16 * kCell + 0x1000, false},
        {"row behind, half a cell beyond", false, 17, 15, true, 0x01, kMid, false},
        {"row ahead, 1/32 before its start", false, 17, 17, true, 0x01, 17 * kCell - 0x800, true},
        {"row ahead, 1/16 before", false, 17, 17, true, 0x01, 17 * kCell - 0x1000, false},
        {"perpendicular beyond the corner", false, 17, 17, false, 0x01, 17 * kCell - 0x800, true},
        {"perpendicular, 1/16 away", false, 17, 17, false, 0x01, 17 * kCell - 0x1000, false},
        {"perpendicular behind the corner", false, 17, 16, false, 0x01, 16 * kCell + 0x800, true},
        {"passable, 1/32 beyond", false, 17, 15, true, 0x03, 16 * kCell + 0x800, false},
        {"column behind, 1/32 beyond", true, 15, 17, false, 0x01, 16 * kCell + 0x800, true},
        {"column behind, 1/16 beyond", true, 15, 17, false, 0x01, 16 * kCell + 0x1000, false},
        {"column ahead, 1/32 before", true, 17, 17, false, 0x01, 17 * kCell - 0x800, true},
        {"column ahead, 1/16 before", true, 17, 17, false, 0x01, 17 * kCell - 0x1000, false},
        {"y: perpendicular beyond", true, 17, 17, true, 0x01, 17 * kCell - 0x800, true},
        {"y: perpendicular, 1/16 away", true, 17, 17, true, 0x01, 17 * kCell - 0x1000, false},
        {"y: perpendicular behind", true, 16, 17, true, 0x01, 16 * kCell + 0x800, true},
    };
    // clang-format on
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(worldGrid, 0, sizeof(worldGrid));
        wall(c.x, c.y, c.onX, c.code);
        releaseAll();
        if (c.alongY) {
            place(c.across, kMid, 0x4000);
        } else {
            place(kMid, c.across, 0);
        }
        hold({kUp});
        frames(4);
        const Fixed reached = c.stops ? 17 * kCell - kGuard : kMid + 4 * 0x4000;
        EXPECT_EQ(c.alongY ? playerY : playerX, reached);
        EXPECT_EQ(c.alongY ? playerX : playerY, c.across);
    }
}

struct Face {
    int x, y;
    bool onX;
};

struct CornerCase {
    const char* name;
    std::vector<Face> faces;
    Fixed x, y;
    Angle angle;
    int mouseForward;   // mickeys toward the user; 0: hold Up instead
    Fixed endX, endY;
};

TEST_F(Player, BothPlanesCrossedInOneStep)
{
    const Fixed plane = 17 * kCell - kGuard;
    const Fixed farY = 16 * kCell + 0x800 + fixedMul(sinOf(0x3800), 0xFE00);
    const Fixed farX = 16 * kCell + 0x100 + fixedMul(cosOf(0x0D00), 0xFE00);
    // clang-format off
    const CornerCase cases[] = {
        // The path meets the x plane beyond the wall's end, but the y face holds it in the row
        // where the x face stands: the second look at the x face stops it too.
        {"stopped in y, then in x", {{16, 17, false}, {17, 16, true}}, plane - kGuard,
         16 * kCell + 0xEC00, 0x3000, 0, plane, plane},
        // Stopped in x by the end of the face in the row behind: the face on Y = 17 in the
        // column ahead no longer matters.
        {"stopped in x, y goes on", {{17, 15, true}, {17, 17, false}}, plane - 0x100,
         16 * kCell + 0x800, 0x3800, -127, plane, farY},
        // Stopped in x first: the path meets the y plane beyond the column's end, but the
        // player stays in the column where the y face stands.
        {"stopped in x, then in y", {{16, 17, false}, {17, 16, true}}, 16 * kCell + 0xEC00,
         plane - kGuard, 0x1000, 0, plane, plane},
        // Stopped in y by the end of the face in the column behind: the face on X = 17 in the
        // row ahead no longer matters.
        {"stopped in y, x goes on", {{15, 17, false}, {17, 17, true}}, 16 * kCell + 0x100,
         16 * kCell + 0xEC00, 0x0D00, -127, farX, plane},
    };
    // clang-format on
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(worldGrid, 0, sizeof(worldGrid));
        for (const Face& f : c.faces) {
            wall(f.x, f.y, f.onX, 0x01);
        }
        releaseAll();
        place(c.x, c.y, c.angle);
        if (c.mouseForward != 0) {
            rig.machine.mouseMotion(0, c.mouseForward);
        } else {
            hold({kUp});
        }
        frame();
        EXPECT_EQ(playerX, c.endX);
        EXPECT_EQ(playerY, c.endY);
    }
}

TEST_F(Player, StartPoseWalksIntoTheFaceOnX2)
{
    buildWorld();
    setPlayerStart();
    hold({kUp});
    frames(8);
    EXPECT_EQ(playerX, 2 * kCell + kGuard);
    EXPECT_EQ(playerY, 0x78000);
    EXPECT_EQ(playerAngle, 0x8000);
}

// ---- no step through a blocking face --------------------------------------------------------

// Whether the straight piece a -> b leaves one side of a blocking face's line and ends on it or
// beyond, at a point of the face. Outside the grid every face blocks, as the rules have it.
bool pieceCrossesAFace(double ax, double ay, double bx, double by, int& fx, int& fy, bool& onX)
{
    const int x0 = static_cast<int>(std::floor(std::min(ax, bx))) - 1;
    const int x1 = static_cast<int>(std::floor(std::max(ax, bx))) + 1;
    const int y0 = static_cast<int>(std::floor(std::min(ay, by))) - 1;
    const int y1 = static_cast<int>(std::floor(std::max(ay, by))) + 1;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const bool inside = x >= 0 && x < kGridSize && y >= 0 && y < kGridSize;
            for (const bool alongX : {true, false}) {
                const bool edge = alongX ? x <= 0 : y <= 0;
                const WallFace* face =
                    inside ? (alongX ? &worldGrid[y][x].faceX : &worldGrid[y][x].faceY) : nullptr;
                if (!(edge || face == nullptr || (face->kind & WallKind::Blocking) != 0)) {
                    continue;
                }
                const double line = alongX ? x : y;
                const double from = (alongX ? ax : ay) - line;
                const double to = (alongX ? bx : by) - line;
                if (from == 0 || (from < 0 && to < 0) || (from > 0 && to > 0)) {
                    continue;
                }
                const double t = from / (from - to);
                const double along = alongX ? ay + t * (by - ay) : ax + t * (bx - ax);
                const double start = alongX ? y : x;
                if (along >= start && along <= start + 1) {
                    fx = x;
                    fy = y;
                    onX = alongX;
                    return true;
                }
            }
        }
    }
    return false;
}

// Follows every piece the player walks and remembers the first that crosses a blocking face.
struct PathWatch {
    static inline int crossings = 0;
    static inline char first[160] = {};

    PathWatch()
    {
        crossings = 0;
        first[0] = '\0';
        stepPieceObserver = &PathWatch::piece;
    }
    ~PathWatch() { stepPieceObserver = nullptr; }

    static void piece(Fixed fromX, Fixed fromY, Fixed toX, Fixed toY)
    {
        int fx = 0;
        int fy = 0;
        bool onX = false;
        if (pieceCrossesAFace(fromX / 65536.0, fromY / 65536.0, toX / 65536.0, toY / 65536.0, fx, fy, onX)) {
            if (crossings++ == 0) {
                std::snprintf(first, sizeof first,
                              "(%.4f, %.4f) -> (%.4f, %.4f) crosses face%s of cell (%d, %d)", fromX / 65536.0,
                              fromY / 65536.0, toX / 65536.0, toY / 65536.0, onX ? "X" : "Y", fx, fy);
            }
        }
    }
};

struct ReportedStep {
    const char* what;
    Fixed x, y;     // where the step starts
    Fixed dx, dy;   // the step asked for
};

// Steps that went through a blocking face of the level, and each of its causes.
TEST_F(Player, ReportedStepsStopAtTheirFaces)
{
    // clang-format off
    const ReportedStep cases[] = {
        // Both speeds at their limits: 1.2 to 1.7 cells on one axis, past the second line ahead.
        {"out through Y = 0 past the first line", 0x6F000, 0x11EAD, 0x12796, -0x13E82},
        {"out through Y = 0 at the room's corner", 0x06E8C, 0x12563, 0x085CB, -0x15662},
        {"through the bars on Y = 6 and out", 0x4FD10, 0x121AD, 0x115E0, -0x13256},
        // A mouse step as reported, from (7.02, 0.89) toward (7.06, -0.10).
        {"mouse step at Y = 0", 0x70520, 0x0E3D7, 0x00A3D, -0x0FD70},
        // 0.29 cell from the corner where a stop left the player on the x plane, just short of
        // the y plane: every strict test sees the path at the end of a span, and it ran into
        // the mirror on X = 6 beyond the plane.
        {"0.29 cell from the corner into the mirror on X = 6", 0x5F000, 0x4EFFA, 0x01567, 0x04711},
        {"the same from the corner of both planes", 0x5F000, 0x4F000, 0x01B2A, 0x02001},
        // Inside the guard band of X = 6, left there by a long step.
        {"0.19 cell from within 1/16 of the mirror", 0x5FF2E, 0x5F000, 0x00275, -0x030F8},
        {"0.99 cell from the guard band of Y = 6", 0x5251C, 0x6028B, 0x0FC3F, -0x01A29},
        // Within 1/16 of the face on Y = 2: pulled back onto its plane, the path turns into the
        // face on X = 7.
        {"pulled back from Y = 2 into the face on X = 7", 0x7CFA0, 0x1FF8C, -0x0E59D, 0x016F4},
    };
    // clang-format on
    buildWorld();
    for (const ReportedStep& c : cases) {
        SCOPED_TRACE(c.what);
        const PathWatch watch;
        place(c.x, c.y, 0);
        moveX = c.dx;
        moveY = c.dy;
        stepPlayer();
        EXPECT_EQ(PathWatch::crossings, 0) << PathWatch::first;
        EXPECT_EQ(moveX, playerX - c.x);   // the step made
        EXPECT_EQ(moveY, playerY - c.y);
    }
}

// A long step in an open grid goes all the way, and its pieces add up to it exactly.
TEST_F(Player, ALongStepInTheOpenGoesWhole)
{
    place(kMid, kMid, 0);
    moveX = 0x16000;
    moveY = -0x15FFF;
    stepPlayer();
    EXPECT_EQ(playerX, kMid + 0x16000);
    EXPECT_EQ(playerY, kMid - 0x15FFF);
}

// The cells of the room the player starts in: those reached from the start cell without
// passing a blocking face.
std::vector<std::pair<int, int>> roomCells()
{
    bool seen[kGridSize][kGridSize] = {};
    std::vector<std::pair<int, int>> cells{{2, 7}};
    seen[7][2] = true;
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto [x, y] = cells[i];
        const auto visit = [&](int nx, int ny, const WallFace& face) {
            if (nx >= 0 && ny >= 0 && nx < kGridSize && ny < kGridSize && !seen[ny][nx] &&
                (face.kind & WallKind::Blocking) == 0) {
                seen[ny][nx] = true;
                cells.push_back({nx, ny});
            }
        };
        visit(x - 1, y, worldGrid[y][x].faceX);
        if (x + 1 < kGridSize) {
            visit(x + 1, y, worldGrid[y][x + 1].faceX);
        }
        visit(x, y - 1, worldGrid[y][x].faceY);
        if (y + 1 < kGridSize) {
            visit(x, y + 1, worldGrid[y + 1][x].faceY);
        }
    }
    return cells;
}

// A million steps of every size up to the limits, in runs of 50 from random places in the room:
// none goes through a blocking face.
TEST_F(Player, AMillionRandomStepsNeverCrossABlockingFace)
{
    buildWorld();
    const std::vector<std::pair<int, int>> room = roomCells();
    ASSERT_LT(room.size(), 100u) << "the room is closed";
    bool inRoom[kGridSize][kGridSize] = {};
    for (const auto& [x, y] : room) {
        inRoom[y][x] = true;
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cellOf(0, static_cast<int>(room.size()) - 1);
    std::uniform_int_distribution<Fixed> within(0, kCell - 1);
    std::uniform_int_distribution<int> angle(0, 0xFFFF);
    std::uniform_int_distribution<int> speed(-0xFF00, 0xFF00);
    std::uniform_int_distribution<int> kind(0, 2);
    const PathWatch watch;
    constexpr int kRuns = 20000;
    constexpr int kSteps = 50;
    for (int run = 0; run < kRuns && PathWatch::crossings == 0; ++run) {
        const auto [cx, cy] = room[static_cast<size_t>(cellOf(random))];
        place(cx * kCell + within(random), cy * kCell + within(random), static_cast<Angle>(angle(random)));
        for (int i = 0; i < kSteps; ++i) {
            // Keys in quarter cells, any speed, or mouse motion large enough to meet the limits.
            Fixed forward = speed(random);
            Fixed side = speed(random);
            switch (kind(random)) {
            case 0:
                forward = forward / 0x4000 * 0x4000;
                side = side / 0x4000 * 0x4000;
                break;
            case 1: break;
            default:
                forward = forward < 0 ? -0xFF00 : 0xFF00;
                side = side / 4;
                break;
            }
            const Angle heading = static_cast<Angle>(angle(random));
            const Fixed ca = cosOf(heading);
            const Fixed sa = sinOf(heading);
            moveX = fixedMul(ca, forward) + fixedMul(sa, side);
            moveY = fixedMul(sa, forward) - fixedMul(ca, side);
            stepPlayer();
            const int x = playerX >> 16;
            const int y = playerY >> 16;
            ASSERT_TRUE(x >= 0 && y >= 0 && x < kGridSize && y < kGridSize && inRoom[y][x])
                << "left the room at (" << playerX / 65536.0 << ", " << playerY / 65536.0 << ")";
        }
    }
    EXPECT_EQ(PathWatch::crossings, 0) << PathWatch::first;
}

// ---- eye and display ------------------------------------------------------------------------

TEST_F(Player, EyeHeightStaysInRangeHoweverLongHeld)
{
    const struct {
        uint8_t key;
        int32_t end;
    } cases[] = {{kPadMinus, 0}, {kPadPlus, 0xFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        releaseAll();
        eyeHeight = 0x8000;
        hold({c.key});
        for (int i = 0; i < 12; ++i) {
            frame();
            ASSERT_GE(eyeHeight, 0);
            ASSERT_LE(eyeHeight, 0xFFFF);
        }
        EXPECT_EQ(eyeHeight, c.end);
    }
}

// A human press lasts several frames: the toggles and the half turn act once for it, the keys
// that turn or resize act in every frame it is held. Each press goes through the interrupt, with
// the keyboard's repeats while held, then one frame after the release.
TEST_F(Player, TogglesActOncePerPressAndOtherKeysInEveryFrameHeld)
{
    installKeyboardHandler();
    chainKeyboard = 0;
    constexpr int16_t kStartFlags = kShowFloor | kShowSky;
    const struct {
        const char* what;
        uint8_t key;
        bool perPress;
        int16_t flag;     // toggled by one act
        int32_t turn;     // turned by one act
        int16_t resize;   // view steps of one act
    } keys[] = {
        {"F", kF, true, kShowFloor, 0, 0},       {"S", kS, true, kShowSky, 0, 0},
        {"H", kH, true, kShowHelp, 0, 0},        {"keypad 5", kPad5, true, 0, 0x8000, 0},
        {"keypad 4", kLeft, false, 0, 0x800, 0}, {"keypad 7", kHome, false, 0, 0x40, 0},
        {"comma", kComma, false, 0, 0, -1},
    };
    for (const auto& k : keys) {
        for (const int held : {1, 2, 8, 9}) {
            for (const int presses : {1, 2}) {
                SCOPED_TRACE(std::string(k.what) + ", " + std::to_string(presses) + " presses held " +
                             std::to_string(held) + " frames each");
                releaseAll();
                place(kMid, kMid, 0);
                displayFlags = kStartFlags;
                viewSizeSteps = 0;
                for (int p = 0; p < presses; ++p) {
                    rig.machine.keyboardInput(k.key);
                    frame();
                    for (int i = 1; i < held; ++i) {
                        rig.machine.keyboardInput(k.key);   // the keyboard's repeat
                        frame();
                    }
                    rig.machine.keyboardInput(static_cast<uint8_t>(k.key | 0x80));
                    frame();
                }
                const int acts = k.perPress ? presses : presses * held;
                EXPECT_EQ(displayFlags, acts % 2 == 1 ? kStartFlags ^ k.flag : kStartFlags);
                EXPECT_EQ(playerAngle, static_cast<Angle>(acts * k.turn));
                EXPECT_EQ(viewSizeSteps, acts * k.resize);
            }
        }
    }
    // Two presses between two frames are two acts.
    releaseAll();
    place(kMid, kMid, 0);
    for (const uint8_t code :
         {kPad5, uint8_t(kPad5 | 0x80), kPad5, uint8_t(kPad5 | 0x80), kH, uint8_t(kH | 0x80)}) {
        rig.machine.keyboardInput(code);
    }
    displayFlags = kStartFlags;
    frame();
    EXPECT_EQ(playerAngle, 0);
    EXPECT_EQ(displayFlags, kStartFlags | kShowHelp);
    removeKeyboardHandler();
    chainKeyboard = 1;
}

// Toggling the floor or the sky rebuilds their row table at the next eye-height update.
TEST_F(Player, FloorAndSkyTogglesRebuildTheirRows)
{
    const struct {
        uint8_t key;
        bool rebuildsRows;
    } cases[] = {{kF, true}, {kS, true}, {kH, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        releaseAll();
        keyboard.keys[c.key].presses = 1;
        lastEyeHeight = eyeHeight;
        frame();
        EXPECT_EQ(lastEyeHeight, c.rebuildsRows ? eyeHeight - 1 : eyeHeight);
    }
}

TEST_F(Player, WindowSizeQuitAndStartValues)
{
    EXPECT_EQ(eyeHeight, 0x8000);
    EXPECT_EQ(lastEyeHeight, 0x8001);
    EXPECT_EQ(lastPlayerAngle, 0x8001);

    // The keys ask; the view's next check applies the steps (raycast/view_test.cpp).
    const struct {
        std::vector<uint8_t> keys;
        int16_t steps;
    } cases[] = {{{kComma}, -1}, {{kPeriod}, +1}, {{kComma, kPeriod}, 0}};
    for (const auto& c : cases) {
        releaseAll();
        viewSizeSteps = 0;
        viewChanged = 0;
        for (uint8_t key : c.keys) {
            hold({key});
        }
        frame();
        EXPECT_EQ(viewSizeSteps, c.steps);
        EXPECT_EQ(viewChanged, 1);
    }

    releaseAll();
    frame();
    EXPECT_EQ(quitRequested, 0);
    keyboard.keys[kEsc].presses = 1;
    frame();
    EXPECT_EQ(quitRequested, 1);
}

// ---- mouse and joystick ---------------------------------------------------------------------

struct MouseCase {
    uint16_t buttons;
    int mx, my;
    Fixed dx, dy;
    int32_t turn;
    int32_t eye;
};

TEST_F(Player, MouseTurnsAndWalksOrWithTheRightButtonStrafesAndMovesTheEye)
{
    // clang-format off
    const MouseCase cases[] = {
        {0, 10, 4, -2048, 0, -640, 0},
        {0, -3, -2, 1024, 0, 192, 0},
        {1, 10, 4, -2048, 0, -640, 0},   // the left and middle buttons change nothing
        {4, 10, 4, -2048, 0, -640, 0},
        {2, 10, 4, 0, -5120, 0, 1024},
        {3, -6, -8, 0, 3072, 0, -2048},
    };
    // clang-format on
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " motion " << c.mx << "," << c.my);
        place(kMid, kMid, 0);
        eyeHeight = 0x8000;
        rig.machine.setMouseButtons(c.buttons);
        rig.machine.mouseMotion(c.mx, c.my);
        frame();
        EXPECT_EQ(playerX - kMid, c.dx);
        EXPECT_EQ(playerY - kMid, c.dy);
        EXPECT_EQ(playerAngle, static_cast<Angle>(c.turn));
        EXPECT_EQ(eyeHeight, 0x8000 + c.eye);
    }
}

TEST_F(Player, JWithoutAStickLeavesTheJoystickOff)
{
    keyboard.keys[kJ].presses = 1;
    frame();
    EXPECT_EQ(joystickEnabled, 0);
    EXPECT_EQ(joystick.minX, 0);
    EXPECT_EQ(playerX, kMid);
    EXPECT_EQ(playerAngle, 0);
}

TEST_F(Player, JoystickDeadZone)
{
    rig.machine.setJoystick(true, -1.0, -1.0);
    keyboard.keys[kJ].presses = 1;
    frame();
    ASSERT_EQ(joystickEnabled, 1);
    ASSERT_NE(joystick.minX, 0);
    rig.machine.setJoystick(true, 1.0, 1.0);   // widen the calibration to the whole travel
    frame();

    const struct {
        double x, y;
        bool inside;
    } cases[] = {{0.0, 0.0, true}, {0.03, -0.03, true}, {0.5, -0.5, false}, {-0.6, 0.4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        rig.machine.setJoystick(true, c.x, c.y);
        sampleJoystickPort();
        int32_t jx = 0;
        int32_t jy = 0;
        joystick.position(jx, jy);
        ASSERT_EQ(std::abs(jx) <= 4095, c.inside) << jx;
        ASSERT_EQ(std::abs(jy) <= 4095, c.inside) << jy;
        place(kMid, kMid, 0);
        frame();
        EXPECT_EQ(playerAngle, static_cast<Angle>(c.inside ? 0 : -(jx >> 3)));
        EXPECT_EQ(playerX - kMid, c.inside ? 0 : -jy);
    }
}

// ---- the edge of the grid -------------------------------------------------------------------

struct EdgeTest {
    bool (*test)(int x, int y, Fixed k);
    const char* name;
    int x, y;
    Fixed k;
    bool result;
};

TEST_F(Player, TestsBeyondTheGridFindBlockingFacesAndReadNothing)
{
    // clang-format off
    const EdgeTest cases[] = {
        {crossesFaceX, "crossesFaceX", -1, 0, 0x8000, true},
        {crossesFaceX, "crossesFaceX", 5, -1, -0x8000, true},
        {crossesFaceX, "crossesFaceX", 32, 5, 0x58000, true},
        {crossesFaceX, "crossesFaceX", 5, 32, 0x208000, true},
        {crossesFaceX, "crossesFaceX", -1, 0, 0x30000, false},   // the span still counts
        {crossesFaceY, "crossesFaceY", -1, 0, -0x8000, true},
        {crossesFaceY, "crossesFaceY", 0, -1, 0x8000, true},
        {crossesFaceY, "crossesFaceY", 5, 32, 0x58000, true},
        {nearFaceY, "nearFaceY", -1, 0, 0x800, true},
        {nearFaceY, "nearFaceY", -1, 1, 0x10000, true},
        {nearFaceY, "nearFaceY", -1, 0, 0x1000, false},
        {nearFaceX, "nearFaceX", 0, -1, 0x800, true},
        {nearFaceX, "nearFaceX", 32, 3, 0x200000, true},
        {nearFaceX, "nearFaceX", -1, 3, 0x1000, false},
        // the grid's first lines are its edge too
        {crossesFaceX, "crossesFaceX", 0, 5, 0x58000, true},
        {crossesFaceY, "crossesFaceY", 5, 0, 0x58000, true},
        {crossesFaceX, "crossesFaceX", 1, 5, 0x58000, false},
        {crossesFaceY, "crossesFaceY", 5, 1, 0x58000, false},
    };
    // clang-format on
    for (const EdgeTest& c : cases) {
        EXPECT_EQ(c.test(c.x, c.y, c.k), c.result)
            << c.name << "(" << c.x << ", " << c.y << ", " << c.k << ")";
    }
}

struct EdgeWalk {
    const char* name;
    Fixed x, y;
    Angle angle;
    uint8_t key;
    Fixed endX, endY;
};

TEST_F(Player, NoStepLeavesTheGrid)
{
    constexpr Fixed kFar = 32 * kCell - kGuard;
    constexpr int n = 12;
    // clang-format off
    const EdgeWalk cases[] = {
        {"column 0 toward -x", 0x8000, 0x8000, 0x8000, kUp, kGuard, 0x8000},
        {"row 0 toward -y", 0x8000, 0x8000, 0xC000, kUp, 0x8000 - n, kGuard},  // cos is -1 raw
        {"into the corner", 0x8000, 0x8000, 0xA000, kUp, kGuard, kGuard},
        {"strafing toward -x", 0x8000, 0x8000, 0x4000, kEnd, kGuard, 0x8000},
        {"along row 0 on the guard plane", 0x8000, kGuard, 0, kUp, 0x8000 + n * 0x4000, kGuard},
        // Within 1/16 of the edge the widened end of the face outside stops the step.
        {"along row 0 inside the guard", 0x8000, 0x800, 0, kUp, kCell - kGuard, 0x800},
        {"along column 0 inside the guard", 0x800, 0x8000, 0x4000, kUp, 0x800, kCell - kGuard},
        {"column 31 toward +x", 31 * kCell + 0x8000, 0x8000, 0, kUp, kFar, 0x8000},
        {"row 31 toward +y", 0x8000, 31 * kCell + 0x8000, 0x4000, kUp, 0x8000, kFar},
        {"into the far corner", 31 * kCell + 0x8000, 31 * kCell + 0x8000, 0x2000, kUp, kFar,
         kFar},
    };
    // clang-format on
    for (const EdgeWalk& c : cases) {
        SCOPED_TRACE(c.name);
        releaseAll();
        place(c.x, c.y, c.angle);
        hold({c.key});
        for (int i = 0; i < n; ++i) {
            frame();
            ASSERT_GE(playerX, 0);
            ASSERT_GE(playerY, 0);
            ASSERT_LT(playerX, 32 * kCell);
            ASSERT_LT(playerY, 32 * kCell);
        }
        EXPECT_EQ(playerX, c.endX);
        EXPECT_EQ(playerY, c.endY);
    }
}

}   // namespace
