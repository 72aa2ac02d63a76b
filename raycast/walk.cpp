#include "raycast/rays.h"

#include "raycast/view.h"
#include "raycast/wrap.h"
#include "render/drawers.h"
#include "render/floor.h"
#include "render/slice.h"
#include "resources/resource.h"

namespace {

constexpr Fixed kScaleCap = 0x400000;
constexpr int16_t kMaxMirrorDepth = 32;

}   // namespace

// The mirror stands on the y-line yLine: the x-crossing and the eye are mirrored across it.
void reflectInFaceY()
{
    mirroredY = static_cast<int16_t>(1 - mirroredY);
    rayStepY = static_cast<int16_t>(-rayStepY);
    yPerX = wrapNeg(yPerX);
    rayY = wrapNeg(rayY);
    const Fixed line = lineCoordinate(yLine);
    const Fixed crossingGap = wrapSub(line, yAtXLine);
    yAtXLine = wrapAdd(yAtXLine, wrapAdd(crossingGap, crossingGap));
    const Fixed eyeGap = wrapSub(line, eyeY);
    eyeY = wrapAdd(eyeY, wrapAdd(eyeGap, eyeGap));
}

void reflectInFaceX()
{
    mirroredX = static_cast<int16_t>(1 - mirroredX);
    xPerY = wrapNeg(xPerY);
    rayStepX = static_cast<int16_t>(-rayStepX);
    rayX = wrapNeg(rayX);
    const Fixed line = lineCoordinate(xLine);
    const Fixed crossingGap = wrapSub(line, xAtYLine);
    xAtYLine = wrapAdd(xAtYLine, wrapAdd(crossingGap, crossingGap));
    const Fixed eyeGap = wrapSub(line, eyeX);
    eyeX = wrapAdd(eyeX, wrapAdd(eyeGap, eyeGap));
}

namespace {

// walkBeyondFace, inline in composeFace: the face chain's last call but one.
inline void walkOnBeyond(bool mirror, bool onXLine)
{
    if (mirror) {
        mirrorDepth = static_cast<int16_t>(mirrorDepth + 1);
        if (onXLine) {
            reflectInFaceX();
        } else {
            reflectInFaceY();
        }
    }
    // A face on the walker's minor axis was met before its major crossing moved on.
    const int skip = onXLine ? 1 - xMajor : xMajor;
    walkers[xMajor](skip);
    if (mirror) {
        mirrorDepth = static_cast<int16_t>(mirrorDepth - 1);
    }
}

}   // namespace

void walkBeyondFace(bool mirror, bool onXLine)
{
    walkOnBeyond(mirror, onXLine);
}

void composeFace(WallFace& face, Fixed scale, uint16_t position, bool onXLine)
{
    if (hitObserver != nullptr) {
        hitObserver(face, scale, position);
    }
    scale = wrapAbs(scale);
    if (scale > kScaleCap) {
        scale = kScaleCap;
    }
    WallSlice slice(face.texture, position);
    slice.project(scale);
    const bool behind = behindSeeThrough != 0;
    if (behind) {
        drawFloorAndSkyOpen(slice);
    } else {
        drawFloorAndSky(slice);
    }

    const uint16_t type = face.kind & 0xFF7F;
    const bool mirror = type == WallKind::Mirror;
    const bool seeThrough = type == WallKind::Masked || mirror;
    const bool inSpan =
        slice.texturePosition >= slice.texture->spanStart && slice.texturePosition <= slice.texture->spanEnd;
    if (type == WallKind::Solid || (seeThrough && ((mirror && mirrorDepth >= kMaxMirrorDepth) || !inSpan))) {
        if (behind) {
            drawWallColumnOpen(slice);
        } else {
            drawWallColumn(slice);
        }
        return;
    }
    if (!seeThrough) {
        return;
    }

    // Front to back: the face's coloured texels first, then what shows through the rest.
    if (!behind) {
        const int16_t first = slice.topRow < 0 ? 0 : slice.topRow;
        const int16_t last =
            slice.bottomRow < viewHeight ? slice.bottomRow : static_cast<int16_t>(viewHeight - 1);
        openRows->count = 0;
        if (first <= last) {
            openRows->spans[0] = {first, last};
            openRows->count = 1;
        }
    }
    drawMaskedColumnOpen(slice);
    if (openRows->count == 0) {
        return;   // nothing farther can show
    }
    behindSeeThrough = 1;
    walkOnBeyond(mirror, onXLine);
    if (!behind) {
        behindSeeThrough = 0;
    }
}

void hitFaceY(WallFace& face, Fixed scale)
{
    faceHandler(face, scale, static_cast<uint16_t>(xAtYLine), false);
}

void hitFaceX(WallFace& face, Fixed scale)
{
    faceHandler(face, scale, static_cast<uint16_t>(yAtXLine), true);
}

void leaveGrid()
{
    // Safety: nothing lies beyond the grid, so the walk reads nothing outside it; a face at
    // the horizon (scale 0) lets floor and sky fill the rest of the column.
    WallSlice horizon(0, 0);
    horizon.project(0);
    if (behindSeeThrough != 0) {
        drawFloorAndSkyOpen(horizon);
    } else {
        drawFloorAndSky(horizon);
    }
}

// Both walkers end the walk when the major crossing, which advances every step, leaves the
// grid, so every walk ends within the grid's size. The walk's state stays in locals while it
// steps and goes back to the globals before a face or the grid's edge is handled. A crossing
// lies in the grid when its coordinate, unsigned, is below 32 cells, and its line, as the
// 16-bit line register holds it, below 32; the cell index of a coordinate in the grid is its
// high half. The major line is kept in 32 bits: it leaves the grid at its first step outside,
// where its 16-bit value is outside too, and goes back cut to 16 bits. The major crossing's
// coordinate can leave the grid, and its cell change, only where it passes a minor line, so
// the walk looks at both there alone.
namespace {

constexpr uint32_t kGridEnd = static_cast<uint32_t>(kGridSize) << 16;

// Whether two coordinates lie in different cells: their high halves differ.
inline bool crossesLine(uint32_t from, uint32_t to)
{
    return ((from ^ to) >> 16) != 0;
}

inline MapCell& cellAt(int32_t index)
{
    return (&worldGrid[0][0])[index];
}

}   // namespace

void walkX(int skip)
{
    uint32_t y = static_cast<uint32_t>(yAtXLine);
    const uint32_t yStep = static_cast<uint32_t>(yPerX);
    int32_t line = xLine;
    const int32_t lineStep = rayStepX;
    uint32_t x = static_cast<uint32_t>(xAtYLine);
    const uint32_t xStep = static_cast<uint32_t>(xPerY);
    int16_t minorLine = yLine;
    const int16_t minorStep = rayStepY;
    auto putBack = [&] {
        xLine = static_cast<int16_t>(line);
        yAtXLine = static_cast<Fixed>(y);
        yLine = minorLine;
        xAtYLine = static_cast<Fixed>(x);
    };
    // The y-line crossed before the next x-line: true when it holds a face, handled.
    auto minorFace = [&] {
        x += xStep;
        minorLine = static_cast<int16_t>(minorLine + minorStep);
        // A minor crossing outside the grid is no face. It can come from rounding alone: the
        // two crossings behind the eye are placed by separate products, and a steep slope can
        // put them on opposite sides of a grid line.
        if (x < kGridEnd && static_cast<uint16_t>(minorLine) < kGridSize) {
            WallFace& face = worldGrid[minorLine][x >> 16].faceY;
            if (face.kind != 0) {
                putBack();
                hitFaceY(face, fixedDiv(rayX, wrapSub(static_cast<Fixed>(x), eyeX)));
                return true;
            }
        }
        return false;
    };
    auto majorFace = [&](int32_t row) {
        WallFace& face = cellAt(row + line).faceX;
        if (face.kind == 0) {
            return false;
        }
        putBack();
        hitFaceX(face, fixedDiv(rayX, wrapSub(lineCoordinate(xLine), eyeX)));
        return true;
    };
    auto leave = [&] {
        putBack();
        leaveGrid();
    };
    // skip = 1: the interval up to the next x-line holds no y-line ahead of the eye.
    uint32_t nextY = y + yStep;
    if (skip != 1 && crossesLine(y, nextY) && minorFace()) {
        return;
    }
    line += lineStep;
    y = nextY;
    if (y >= kGridEnd || static_cast<uint32_t>(line) >= kGridSize) {
        leave();
        return;
    }
    int32_t row = static_cast<int32_t>(y >> 16) * kGridSize;
    if (majorFace(row)) {
        return;
    }
    for (;;) {
        nextY = y + yStep;
        if (crossesLine(y, nextY)) {
            if (minorFace()) {
                return;
            }
            if (nextY >= kGridEnd) {
                line += lineStep;
                y = nextY;
                leave();
                return;
            }
            row = static_cast<int32_t>(nextY >> 16) * kGridSize;
        }
        line += lineStep;
        y = nextY;
        if (static_cast<uint32_t>(line) >= kGridSize) {
            leave();
            return;
        }
        if (majorFace(row)) {
            return;
        }
    }
}

void walkY(int skip)
{
    uint32_t x = static_cast<uint32_t>(xAtYLine);
    const uint32_t xStep = static_cast<uint32_t>(xPerY);
    int32_t line = yLine;
    const int32_t lineStep = rayStepY;
    uint32_t y = static_cast<uint32_t>(yAtXLine);
    const uint32_t yStep = static_cast<uint32_t>(yPerX);
    int16_t minorLine = xLine;
    const int16_t minorStep = rayStepX;
    auto putBack = [&] {
        yLine = static_cast<int16_t>(line);
        xAtYLine = static_cast<Fixed>(x);
        xLine = minorLine;
        yAtXLine = static_cast<Fixed>(y);
    };
    auto minorFace = [&] {
        y += yStep;
        minorLine = static_cast<int16_t>(minorLine + minorStep);
        if (y < kGridEnd && static_cast<uint16_t>(minorLine) < kGridSize) {
            WallFace& face = worldGrid[y >> 16][minorLine].faceX;
            if (face.kind != 0) {
                putBack();
                hitFaceX(face, fixedDiv(rayY, wrapSub(static_cast<Fixed>(y), eyeY)));
                return true;
            }
        }
        return false;
    };
    auto majorFace = [&](int32_t column) {
        WallFace& face = cellAt(line * kGridSize + column).faceY;
        if (face.kind == 0) {
            return false;
        }
        putBack();
        hitFaceY(face, fixedDiv(rayY, wrapSub(lineCoordinate(yLine), eyeY)));
        return true;
    };
    auto leave = [&] {
        putBack();
        leaveGrid();
    };
    uint32_t nextX = x + xStep;
    if (skip != 1 && crossesLine(x, nextX) && minorFace()) {
        return;
    }
    line += lineStep;
    x = nextX;
    if (x >= kGridEnd || static_cast<uint32_t>(line) >= kGridSize) {
        leave();
        return;
    }
    auto column = static_cast<int32_t>(x >> 16);
    if (majorFace(column)) {
        return;
    }
    for (;;) {
        nextX = x + xStep;
        if (crossesLine(x, nextX)) {
            if (minorFace()) {
                return;
            }
            if (nextX >= kGridEnd) {
                line += lineStep;
                x = nextX;
                leave();
                return;
            }
            column = static_cast<int32_t>(nextX >> 16);
        }
        line += lineStep;
        x = nextX;
        if (static_cast<uint32_t>(line) >= kGridSize) {
            leave();
            return;
        }
        if (majorFace(column)) {
            return;
        }
    }
}
