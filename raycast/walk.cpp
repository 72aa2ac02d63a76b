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

// The face at a crossing, or null when the crossing lies outside the grid.
inline WallFace* faceXAt(int16_t line, Fixed y)
{
    const int32_t row = y >> 16;
    if (static_cast<uint32_t>(row) >= kGridSize || static_cast<uint16_t>(line) >= kGridSize) {
        return nullptr;
    }
    return &worldGrid[row][line].faceX;
}

inline WallFace* faceYAt(int16_t line, Fixed x)
{
    const int32_t column = x >> 16;
    if (static_cast<uint32_t>(column) >= kGridSize || static_cast<uint16_t>(line) >= kGridSize) {
        return nullptr;
    }
    return &worldGrid[line][column].faceY;
}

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

void walkBeyondFace(bool mirror, bool onXLine)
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
    walkBeyondFace(mirror, onXLine);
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
// grid, so every walk ends within the grid's size.
void walkX(int skip)
{
    // skip = 1: the interval up to the next x-line holds no y-line ahead of the eye.
    bool lookForYLine = skip != 1;
    for (;;) {
        const Fixed nextY = wrapAdd(yAtXLine, yPerX);
        if (lookForYLine && (yAtXLine >> 16) != (nextY >> 16)) {
            xAtYLine = wrapAdd(xAtYLine, xPerY);
            yLine = static_cast<int16_t>(yLine + rayStepY);
            // A minor crossing outside the grid is no face. It can come from rounding alone:
            // the two crossings behind the eye are placed by separate products, and a steep
            // slope can put them on opposite sides of a grid line.
            WallFace* face = faceYAt(yLine, xAtYLine);
            if (face != nullptr && face->kind != 0) {
                hitFaceY(*face, fixedDiv(rayX, wrapSub(xAtYLine, eyeX)));
                return;
            }
        }
        lookForYLine = true;
        xLine = static_cast<int16_t>(xLine + rayStepX);
        yAtXLine = nextY;
        WallFace* face = faceXAt(xLine, yAtXLine);
        if (face == nullptr) {
            leaveGrid();
            return;
        }
        if (face->kind != 0) {
            hitFaceX(*face, fixedDiv(rayX, wrapSub(lineCoordinate(xLine), eyeX)));
            return;
        }
    }
}

void walkY(int skip)
{
    bool lookForXLine = skip != 1;
    for (;;) {
        const Fixed nextX = wrapAdd(xAtYLine, xPerY);
        if (lookForXLine && (xAtYLine >> 16) != (nextX >> 16)) {
            yAtXLine = wrapAdd(yAtXLine, yPerX);
            xLine = static_cast<int16_t>(xLine + rayStepX);
            WallFace* face = faceXAt(xLine, yAtXLine);
            if (face != nullptr && face->kind != 0) {
                hitFaceX(*face, fixedDiv(rayY, wrapSub(yAtXLine, eyeY)));
                return;
            }
        }
        lookForXLine = true;
        yLine = static_cast<int16_t>(yLine + rayStepY);
        xAtYLine = nextX;
        WallFace* face = faceYAt(yLine, xAtYLine);
        if (face == nullptr) {
            leaveGrid();
            return;
        }
        if (face->kind != 0) {
            hitFaceY(*face, fixedDiv(rayY, wrapSub(lineCoordinate(yLine), eyeY)));
            return;
        }
    }
}
