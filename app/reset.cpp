/*
 * Puts the program's globals back by plain assignment, one group per module directory, so that a
 * later run in the same process starts as the first did. Memory held by the view, sky and floor
 * modules goes back through their own release functions, while borrowed pointers are just set to
 * null. Nothing is loaded or allocated for the next run: world, textures, video mode and view have
 * to be set up again, as velmoraMain does, before a frame is drawn.
 */
#include "app/reset.h"

#include <algorithm>
#include <iterator>

#include "display/modes.h"
#include "display/video.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/column.h"
#include "render/drawers.h"
#include "render/floor.h"
#include "render/kernels.h"
#include "render/sky.h"
#include "render/slice.h"
#include "resources/resource.h"
#include "support/fixed.h"
#include "world/grid.h"
#include "world/level.h"
#include "world/player.h"
#include "world/state.h"

void resetProgramState()
{
    // world/
    std::fill(&worldGrid[0][0], &worldGrid[0][0] + kGridSize * kGridSize, MapCell{});
    // The start pose and flicker face return to the built-in room's values, so a level installed
    // earlier leaves no trace in them.
    startX = kRoomStartX;
    startY = kRoomStartY;
    startAngle = kRoomStartAngle;
    flickerFace = kRoomFlicker;
    playerX = 0;
    playerY = 0;
    playerAngle = 0;
    eyeHeight = 0;
    moveX = 0;
    moveY = 0;
    headingCos = 0;
    headingSin = 0;
    quitRequested = 0;
    // Help is off, so drawOverlay() prints only its short hint.
    displayFlags = kShowFloor | kShowSky;
    lastPlayerAngle = 0;
    lastEyeHeight = 0;
    viewChanged = 0;
    viewSizeSteps = 0;
    stepPieceObserver = nullptr;

    // raycast/ and render/
    releaseView();
    viewWindow = ViewWindow{};
    rayX = 0;
    rayY = 0;
    xPerY = 0;
    yPerX = 0;
    rayStepX = 0;
    rayStepY = 0;
    xLine = 0;
    yAtXLine = 0;
    yLine = 0;
    xAtYLine = 0;
    xMajor = 0;
    eyeX = 0;
    eyeY = 0;
    mirroredX = 0;
    mirroredY = 0;
    mirrorDepth = 0;
    currentColumn = 0;
    screenColumn = 0;
    hitObserver = nullptr;
    // Unlike the observers, which are null when unused, this starts with a real function.
    faceHandler = composeFace;
    drawTarget = DrawTarget{};
    clearOpenRows();
    behindSeeThrough = 0;
    rowsDrawn = 0;
    floorLimit = 0;
    skyLimit = 0;
    rowsAboveEye = 0;
    rowHalves = RowHalves{};
    releaseSky();
    releaseFloorTexture();
    selectKernel(startUpKernel());

    // resources/
    resTab = nullptr;
    // animate() reads through scrollTexture, so it must be set again before the next frame.
    scrollTexture = nullptr;
    scrollBase = nullptr;

    // input/
    chainKeyboard = 1;
    joystickEnabled = 0;
    std::fill(std::begin(axisCount), std::end(axisCount), uint16_t{0});

    // display/
    screenWidth = 0;
    pitch = 0;
    screenHeight = 0;
    pageSize = 0;
    drawPage = 0;
    shownPage = 0;
    std::fill(std::begin(rowOffset), std::end(rowOffset), uint16_t{0});
    fontGlyphs = nullptr;
    forgetTextMasks();
    modeCount = kModes;

    // support/
    divideOverflows = 0;
}
