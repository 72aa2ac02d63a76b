#include "world/player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "world/grid.h"
#include "world/level.h"
#include "world/state.h"

Fixed playerX = 0;
Fixed playerY = 0;
Angle playerAngle = 0;
int32_t eyeHeight = 0;
Fixed moveX = 0;
Fixed moveY = 0;
Fixed headingCos = 0;
Fixed headingSin = 0;

void (*stepPieceObserver)(Fixed fromX, Fixed fromY, Fixed toX, Fixed toY) = nullptr;

int16_t quitRequested = 0;
int16_t displayFlags = kShowFloor | kShowSky;

void setPlayerStart()
{
    eyeHeight = 0x8000;
    // The last-built values differ from the current ones so that the first frame builds every
    // table.
    lastEyeHeight = eyeHeight + 1;
    // The built-in room's start unless a level has put its own in place.
    playerX = startX;
    playerY = startY;
    playerAngle = startAngle;
    lastPlayerAngle = static_cast<Angle>(playerAngle + 1);
}

void setHeading()
{
    headingCos = cosOf(playerAngle);
    headingSin = sinOf(playerAngle);
}

// ---- collision tests ------------------------------------------------------------------------

namespace {

// The grid's edge is a wall to the player: a face of a cell outside the grid, and a face on the
// grid's first lines X = 0 and Y = 0, counts as blocking, and no cell outside is ever read, so no
// step can take the player out of the grid.
bool faceXBlocks(int x, int y)
{
    if (x <= 0 || x >= kGridSize || y < 0 || y >= kGridSize) {
        return true;
    }
    return (worldGrid[y][x].faceX.kind & WallKind::Blocking) != 0;
}

bool faceYBlocks(int x, int y)
{
    if (x < 0 || x >= kGridSize || y <= 0 || y >= kGridSize) {
        return true;
    }
    return (worldGrid[y][x].faceY.kind & WallKind::Blocking) != 0;
}

constexpr Fixed kGuard = 0x1000;   // blocking faces stop the player 1/16 cell before their line

Fixed lineAt(int index)
{
    return static_cast<Fixed>(index) * 0x10000;
}

}   // namespace

bool crossesFaceX(int x, int y, Fixed k)
{
    return faceXBlocks(x, y) && lineAt(y) - kGuard < k && k < lineAt(y + 1) + kGuard;
}

bool crossesFaceY(int x, int y, Fixed k)
{
    return faceYBlocks(x, y) && lineAt(x) - kGuard < k && k < lineAt(x + 1) + kGuard;
}

bool nearFaceY(int x, int y, Fixed k)
{
    return faceYBlocks(x, y) && lineAt(y) - kGuard < k && k < lineAt(y) + kGuard;
}

bool nearFaceX(int x, int y, Fixed k)
{
    return faceXBlocks(x, y) && lineAt(x) - kGuard < k && k < lineAt(x) + kGuard;
}

// ---- movePlayer -----------------------------------------------------------------------------

namespace {

// What all the inputs of one frame ask for, gathered before the step is made.
struct Speeds {
    int32_t forward = 0;   // along the heading
    int32_t side = 0;      // across it; positive a quarter turn below, the way Right turns
};

void turn(int32_t delta)
{
    playerAngle = static_cast<Angle>(playerAngle + delta);
}

// The window size is not limited here; the view set-up clamps it when it rebuilds.
void resizeView(int sign)
{
    viewSizeSteps = static_cast<int16_t>(viewSizeSteps + sign);
    viewChanged = 1;
}

void toggleDisplay(int16_t flag)
{
    displayFlags = static_cast<int16_t>(displayFlags ^ flag);
}

// Toggling the floor or the sky makes the next eye-height update rebuild their row table.
void toggleFloorOrSky(int16_t flag)
{
    toggleDisplay(flag);
    lastEyeHeight = eyeHeight - 1;
}

// How a key acts in a frame.
enum class Acts : uint8_t {
    Held,    // once when it was pressed since the last frame or is held down
    Press,   // once for every press since the last frame, however long it is held
};

struct KeyBinding {
    uint8_t scanCode;
    Acts acts;
    void (*action)(Speeds& speeds, Joystick& joystick);
};

// In this order. The walking, turning and eye keys act in every frame they are held; a toggle or
// the half turn acts once per press, since a press lasts several frames.
// clang-format off
const KeyBinding keyTable[] = {
    // scan code, how it acts, action
    {0x47, Acts::Held, [](Speeds&, Joystick&) { turn(+0x40); }},                       // keypad 7 (Home)
    {0x48, Acts::Held, [](Speeds& s, Joystick&) { s.forward += 0x4000; }},             // keypad 8 (Up)
    {0x49, Acts::Held, [](Speeds&, Joystick&) { turn(-0x40); }},                       // keypad 9 (PgUp)
    {0x4B, Acts::Held, [](Speeds&, Joystick&) { turn(+0x800); }},                      // keypad 4 (Left)
    {0x4C, Acts::Press, [](Speeds&, Joystick&) { turn(+0x8000); }},                    // keypad 5: half turn
    {0x4D, Acts::Held, [](Speeds&, Joystick&) { turn(-0x800); }},                      // keypad 6 (Right)
    {0x4F, Acts::Held, [](Speeds& s, Joystick&) { s.side -= 0x4000; }},                // keypad 1 (End)
    {0x50, Acts::Held, [](Speeds& s, Joystick&) { s.forward -= 0x4000; }},             // keypad 2 (Down)
    {0x51, Acts::Held, [](Speeds& s, Joystick&) { s.side += 0x4000; }},                // keypad 3 (PgDn)
    {0x4A, Acts::Held, [](Speeds&, Joystick&) { eyeHeight -= 0x2000; }},               // keypad -: eye up
    {0x4E, Acts::Held, [](Speeds&, Joystick&) { eyeHeight += 0x2000; }},               // keypad +: eye down
    {0x01, Acts::Held, [](Speeds&, Joystick&) { quitRequested = 1; }},                 // Esc
    {0x21, Acts::Press, [](Speeds&, Joystick&) { toggleFloorOrSky(kShowFloor); }},     // F: floor
    {0x1F, Acts::Press, [](Speeds&, Joystick&) { toggleFloorOrSky(kShowSky); }},       // S: sky
    {0x23, Acts::Press, [](Speeds&, Joystick&) { toggleDisplay(kShowHelp); }},         // H: help overlay
    {0x33, Acts::Held, [](Speeds&, Joystick&) { resizeView(-1); }},                    // comma: smaller
    {0x34, Acts::Held, [](Speeds&, Joystick&) { resizeView(+1); }},                    // full stop: larger
    {0x24, Acts::Held, [](Speeds&, Joystick& j) {                                      // J: joystick on
         probeJoystickPort(1);
         if (joystickEnabled != 0) {
             j.calibrate();
         }
     }},
};
// clang-format on

void readKeys(Keyboard& keyboard, Speeds& speeds, Joystick& joystick)
{
    for (const KeyBinding& key : keyTable) {
        const uint16_t presses = keyboard.takePresses(key.scanCode);
        if (key.acts == Acts::Press) {
            for (uint16_t i = 0; i < presses; ++i) {
                key.action(speeds, joystick);
            }
        } else if (presses != 0 || keyboard.keys[key.scanCode].down != 0) {
            key.action(speeds, joystick);
        }
    }
}

void readMouse(Mouse& mouse, Speeds& speeds)
{
    int16_t mx = 0;
    int16_t my = 0;
    mouse.readMotion(mx, my);
    const uint16_t buttons = mouse.readButtons();
    if ((buttons & 2) != 0) {
        speeds.side += mx * 512;
        eyeHeight += my * 256;
    } else {
        turn(-mx * 64);
        speeds.forward -= my * 512;
    }
}

void readJoystick(Joystick& joystick, Speeds& speeds)
{
    sampleJoystickPort();
    int32_t jx = 0;
    int32_t jy = 0;
    joystick.position(jx, jy);
    const int32_t deadZone = joystick.range >> 4;
    if (std::abs(jx) > deadZone) {
        turn(-(jx >> 3));
    }
    if (std::abs(jy) > deadZone) {
        speeds.forward -= jy;
    }
}

// ---- collision and slide ----

// Which faces may still stop the step. X tokens stand for the guard plane ahead in x, Y tokens
// for the one ahead in y.
enum Token : uint8_t {
    X0 = 1 << 0,
    X1 = 1 << 1,
    X2 = 1 << 2,
    Y0 = 1 << 3,
    Y1 = 1 << 4,
    Y2 = 1 << 5,
};
constexpr uint8_t kXTokens = X0 | X1 | X2;
constexpr uint8_t kYTokens = Y0 | Y1 | Y2;

// Where this frame's step meets the guard planes, and the cells around the player.
struct Crossing {
    int xi = 0, yi = 0;   // the player's cell
    int ex = 0, ey = 0;   // the signs of the step, 1 for an axis without motion
    int nx = 0, ny = 0;   // the grid lines ahead
    Fixed planeX = 0, planeY = 0;
    Fixed xc = 0, yc = 0;   // where the path meets planeY and planeX
};

int below(int e)
{
    return e < 0 ? 1 : 0;
}

struct CollisionRule {
    std::string_view rule;
    uint8_t token;   // the rule is tried only while this is held
    bool (*test)(const Crossing& c);
    uint8_t drop;                // dropped when the test is true
    void (*then)(Crossing& c);   // and then this, if any
    int backTo;                  // and then go back to that rule, if not -1
};

constexpr int kRule3a = 2;

// In order. 3a is the face on the line ahead in the player's own row, 4 the one in the row
// ahead and 1 the one in the row behind, widened at both ends; 3b, 5 and 2 the same for the
// line ahead in y; 1, 2, 6 and 7 also catch the end of a perpendicular face on the corner the
// path passes.
// clang-format off
constexpr CollisionRule collisionRules[] = {
    // rule, token, test,
    //     drop, and
    {"1", X0, [](const Crossing& c) { return crossesFaceX(c.nx, c.yi - c.ey, c.yc)
                                          || nearFaceY(c.xi + c.ex, c.yi + below(c.ey), c.yc); },
        X0 | X1 | X2 | Y0 | Y2, nullptr, -1},
    {"2", Y2, [](const Crossing& c) { return crossesFaceY(c.xi - c.ex, c.ny, c.xc)
                                          || nearFaceX(c.xi + below(c.ex), c.yi + c.ey, c.xc); },
        X0 | X2 | Y0 | Y1 | Y2, nullptr, -1},
    {"3a", X1, [](const Crossing& c) { return crossesFaceX(c.nx, c.yi, c.yc); },
        X0 | X1 | X2, [](Crossing& c) { c.xc = c.planeX; }, -1},
    {"3b", Y1, [](const Crossing& c) { return crossesFaceY(c.xi, c.ny, c.xc); },
        Y0 | Y1 | Y2, [](Crossing& c) { c.yc = c.planeY; }, kRule3a},
    {"4", X2, [](const Crossing& c) { return crossesFaceX(c.nx, c.yi + c.ey, c.yc); },
        X0 | X1 | X2 | Y0, nullptr, -1},
    {"5", Y0, [](const Crossing& c) { return crossesFaceY(c.xi + c.ex, c.ny, c.xc); },
        X2 | Y0 | Y1 | Y2, nullptr, -1},
    {"6", X2, [](const Crossing& c) { return nearFaceY(c.xi + c.ex, c.ny, c.yc); },
        X0 | X1 | X2, nullptr, -1},
    {"7", Y0, [](const Crossing& c) { return nearFaceX(c.nx, c.yi + c.ey, c.xc); },
        Y0 | Y1 | Y2, nullptr, -1},
};
// clang-format on
static_assert(collisionRules[kRule3a].rule == "3a");

int signOf(Fixed v)
{
    return (v > 0) - (v < 0);
}

// The guard plane 1/16 cell before the grid line ahead of a step with sign s from cell i.
Fixed guardPlane(int i, int s)
{
    return lineAt(i + (s == 1 ? 1 : 0)) - s * kGuard;
}

void turnTowardSlide()
{
    constexpr double kPi = 3.141592653589793;
    const double direction =
        std::atan2(-static_cast<double>(moveY), static_cast<double>(moveX)) * (-32768.0) / kPi;
    const Angle a = static_cast<Angle>(static_cast<int32_t>(direction));
    const int16_t d = static_cast<int16_t>(a - playerAngle);
    // A slide a quarter turn or more from the heading leaves it alone.
    if (d > -0x4000 && d < 0x4000) {
        turn(d / 4);
    }
}

// Whether the path from (px, py) by (dx, dy) meets a blocking face of the line X = x (onX) or
// Y = y (else) between rows, or columns, lo and hi: it leaves one side of the line and ends on
// it or beyond, at a point of the face itself. Exact, in 64-bit integers.
bool pathMeetsFace(Fixed px, Fixed py, Fixed dx, Fixed dy, bool onX, int line, int index)
{
    if (!(onX ? faceXBlocks(line, index) : faceYBlocks(index, line))) {
        return false;
    }
    const int64_t l = lineAt(line);
    const int64_t from = onX ? px : py;   // across the line
    const int64_t d = onX ? dx : dy;
    const int64_t along = onX ? py : px;
    const int64_t alongD = onX ? dy : dx;
    if (from == l || d == 0 || (from < l) != (from + d >= l) || (from > l) != (from + d <= l)) {
        return false;
    }
    // The point on the line is along + (l - from) * alongD / d; compared times d, kept positive.
    const int64_t sign = d > 0 ? 1 : -1;
    const int64_t at = along * d * sign + (l - from) * alongD * sign;
    const int64_t lo = static_cast<int64_t>(lineAt(index)) * d * sign;
    const int64_t hi = static_cast<int64_t>(lineAt(index + 1)) * d * sign;
    return lo <= at && at <= hi;
}

// Whether the path meets a blocking face on one of the grid lines X (onX) or Y around the
// player's cell; a piece of a step never reaches farther.
bool pathMeetsFaces(Fixed px, Fixed py, Fixed dx, Fixed dy, bool onX)
{
    const int xi = px >> 16;
    const int yi = py >> 16;
    for (int line = (onX ? xi : yi) - 1; line <= (onX ? xi : yi) + 2; ++line) {
        for (int index = (onX ? yi : xi) - 1; index <= (onX ? yi : xi) + 1; ++index) {
            if (pathMeetsFace(px, py, dx, dy, onX, line, index)) {
                return true;
            }
        }
    }
    return false;
}

// The rules and the slide for one step of (moveX, moveY) from the player's position; true when
// the step slid.
bool collide()
{
    const Fixed px = playerX;
    const Fixed py = playerY;
    const int sx = signOf(moveX);
    const int sy = signOf(moveY);

    Crossing c;
    c.xi = px >> 16;
    c.yi = py >> 16;
    uint8_t held = 0;
    bool crossedX = false;
    bool crossedY = false;
    if (sx != 0) {
        c.planeX = guardPlane(c.xi, sx);
        // Ending exactly on the plane does not cross it.
        if (signOf(px + moveX - c.planeX) == sx) {
            c.yc = py + fixedDiv(fixedMul(c.planeX - px, moveY), moveX);
            held |= kXTokens;
            crossedX = true;
        }
    }
    if (sy != 0) {
        c.planeY = guardPlane(c.yi, sy);
        if (signOf(py + moveY - c.planeY) == sy) {
            c.xc = px + fixedDiv(fixedMul(c.planeY - py, moveX), moveY);
            held |= kYTokens;
            crossedY = true;
        }
    }
    if (!crossedX && !crossedY) {
        return false;
    }
    c.ex = sx != 0 ? sx : 1;
    c.ey = sy != 0 ? sy : 1;
    c.nx = c.ex > 0 ? c.xi + 1 : c.xi;
    c.ny = c.ey > 0 ? c.yi + 1 : c.yi;

    const int ruleCount = static_cast<int>(std::size(collisionRules));
    for (int i = 0; i < ruleCount; ++i) {
        const CollisionRule& rule = collisionRules[i];
        if ((held & rule.token) == 0 || !rule.test(c)) {
            continue;
        }
        held = static_cast<uint8_t>(held & ~rule.drop);
        if (rule.then != nullptr) {
            rule.then(c);
        }
        if (rule.backTo >= 0) {
            // The rule dropped its own token, so this runs at most once.
            i = rule.backTo - 1;
        }
    }

    bool slid = false;
    if (crossedX && (held & kXTokens) == 0) {
        moveX = c.planeX - px;
        slid = true;
    }
    if (crossedY && (held & kYTokens) == 0) {
        moveY = c.planeY - py;
        slid = true;
    }
    // The rules judge a face where the path meets the guard plane. A path that meets it exactly
    // at the end of a face's widened span, as from a corner where two stops left the player on
    // both planes, passes every strict test and may still run into the face beyond the plane.
    // Such a step stops on the plane of each line it would cross there. A stop on one axis bends
    // the path (from inside a guard band it even turns back), so the other axis is looked at
    // again; once both have stopped, the step stays in the player's cell.
    bool stoppedX = false;
    bool stoppedY = false;
    for (bool changed = true; changed;) {
        changed = false;
        if (crossedX && !stoppedX && pathMeetsFaces(px, py, moveX, moveY, true)) {
            moveX = c.planeX - px;
            stoppedX = changed = slid = true;
        }
        if (crossedY && !stoppedY && pathMeetsFaces(px, py, moveX, moveY, false)) {
            moveY = c.planeY - py;
            stoppedY = changed = slid = true;
        }
    }
    return slid;
}

// The longest piece, on either axis, that the rules guard from anywhere in a cell: it cannot
// pass the guard plane of the second line ahead, even from within 1/16 of the first.
constexpr Fixed kLongestPiece = 0x10000 - kGuard;

// Whether the rules guard the step (dx, dy) from (px, py) whole: on neither axis does it pass
// the guard plane of the line after the one ahead.
bool guardedWhole(Fixed px, Fixed py, Fixed dx, Fixed dy)
{
    const int sx = signOf(dx);
    const int sy = signOf(dy);
    const bool xFar = sx != 0 && signOf(px + dx - guardPlane((px >> 16) + sx, sx)) == sx;
    const bool yFar = sy != 0 && signOf(py + dy - guardPlane((py >> 16) + sy, sy)) == sy;
    return !xFar && !yFar;
}

// The first `part` of `pieces` equal parts of v, so that the pieces add up to v exactly.
Fixed partOf(Fixed v, int part, int pieces)
{
    return static_cast<Fixed>(static_cast<int64_t>(v) * part / pieces);
}

}   // namespace

void movePlayer(Keyboard& keyboard, Mouse& mouse, Joystick& joystick)
{
    moveX = 0;
    moveY = 0;
    Speeds speeds;

    readKeys(keyboard, speeds, joystick);
    readMouse(mouse, speeds);
    readJoystick(joystick, speeds);

    speeds.forward = std::clamp(speeds.forward, -0xFF00, 0xFF00);
    speeds.side = std::clamp(speeds.side, -0xFF00, 0xFF00);
    eyeHeight = std::clamp(eyeHeight, 0, 0xFFFF);

    // The direction of the frame just drawn: a turn made above moves the player from the next
    // frame on.
    const Fixed ca = headingCos;
    const Fixed sa = headingSin;
    if (speeds.forward != 0) {
        moveX += fixedMul(ca, speeds.forward);
        moveY += fixedMul(sa, speeds.forward);
    }
    if (speeds.side != 0) {
        moveX += fixedMul(sa, speeds.side);
        moveY += fixedMul(-ca, speeds.side);
    }

    stepPlayer();
}

void stepPlayer()
{
    const Fixed stepX = moveX;
    const Fixed stepY = moveY;
    // A step the rules cannot guard whole (both speeds near their limits make up to 1.4 cells on
    // one axis) goes in equal pieces that they do guard, each through the same rules.
    int pieces = 1;
    if (!guardedWhole(playerX, playerY, stepX, stepY)) {
        const int64_t longest =
            std::max(std::abs(static_cast<int64_t>(stepX)), std::abs(static_cast<int64_t>(stepY)));
        pieces = static_cast<int>((longest + kLongestPiece - 1) / kLongestPiece);
    }
    Fixed madeX = 0;
    Fixed madeY = 0;
    bool slid = false;
    for (int i = 0; i < pieces; ++i) {
        moveX = partOf(stepX, i + 1, pieces) - partOf(stepX, i, pieces);
        moveY = partOf(stepY, i + 1, pieces) - partOf(stepY, i, pieces);
        slid = collide() || slid;
        if (stepPieceObserver != nullptr) {
            stepPieceObserver(playerX, playerY, playerX + moveX, playerY + moveY);
        }
        playerX += moveX;
        playerY += moveY;
        madeX += moveX;
        madeY += moveY;
    }
    moveX = madeX;
    moveY = madeY;
    // One turn for the whole step, toward where it went.
    if (slid && (moveX != 0 || moveY != 0)) {
        turnTowardSlide();
    }
}
