/*
 * Sets up a world whose textures are known patterns, so that a test can render it and tell from a
 * pixel which texel was drawn. The constructor resets the program's globals, then fills them with
 * a texture table, a screen, a pose and a world; tests change the pose or the faces, call frame()
 * and read the result with pixel(). Two scenes must not overlap in time, because each resets those
 * shared globals at both ends of its life.
 */
#include "tests/render/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/reset.h"
#include "display/video.h"
#include "platform/pc.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/floor.h"
#include "render/sky.h"
#include "render/slice.h"
#include "resources/resource.h"
#include "tests/common/bitmaps.h"
#include "tests/common/files.h"
#include "world/player.h"
#include "world/state.h"

namespace scene {

namespace {

// A 64 x 64 PBM with a stored body.
kit::Bytes pbm(int t)
{
    return kit::storedBitmap(tools::BitmapForm::Pbm, 64, 64,
                             kit::pixels(64, 64, [t](int u, int v) { return texel(t, u, v); }));
}

// One table for the whole test program, written and loaded once.
ResourceTable* sharedTable()
{
    // The temporary directory goes when the lambda returns, so the table has to take in its
    // bitmaps while it is constructed. Later scenes share this table: a test that swaps an entry
    // must put the old one back.
    static std::unique_ptr<ResourceTable> table = [] {
        const kit::TempDir dir;
        std::ostringstream list;
        list << kTextureCount << "\n";
        for (int t = 0; t < kTextureCount; ++t) {
            // Appended piece by piece: gcc 12 warns falsely about a chain of + on strings.
            std::string name = "t";
            name += std::to_string(t);
            name += ".pbm";
            list << "64 64 " << t << " " << dir.write(name, pbm(t)) << "\n";
        }
        std::istringstream in(list.str());
        return std::make_unique<ResourceTable>(in);
    }();
    return table.get();
}

}   // namespace

uint8_t texel(int t, int u, int v)
{
    switch (t) {
    case 2:
    case 4:
    case 5: return u < 32 ? 0 : static_cast<uint8_t>(200 + (v & 7));
    case 6: return (u == 0 || u == 63 || v < 4 || v >= 60) ? 220 : 0;
    // The mask makes the pattern repeat every four columns: (5, 3) gives 323 & 0xFF = 67, the same
    // as (1, 3).
    case 8: return static_cast<uint8_t>((u * 64 + v) & 0xFF);
    default: return static_cast<uint8_t>(1 + u);
    }
}

Fixed cells(double value)
{
    // Rounds to the nearest 1/65536 of a cell, also for negative values; 2.75 becomes 0x2C000.
    return static_cast<Fixed>(std::lround(value * 65536.0));
}

Scene::Scene(int16_t width, int16_t height)
{
    resetProgramState();
    // Must precede makeFloorTexture(), which copies entry 8 of this table.
    resTab = sharedTable();
    makeFloorTexture();
    setMode(width, height);
    displayFlags = 0;
    setPose(cells(2.75), cells(7.5), 0x8000);
    buildWorld();
    hitObserver = nullptr;
}

Scene::~Scene()
{
    resetProgramState();
}

void Scene::setMode(int16_t width, int16_t height)
{
    // Sequencer memory mode without chain-4: planar addressing, as the modes set it.
    platform::outw(0x3C4, 0x0604);
    setScreenGeometry(width, height);
    drawPage = pageSize;
    shownPage = 0;
    setWindow(width, height);
}

void Scene::setWindow(int16_t width, int16_t height)
{
    viewWidth = width;
    viewHeight = height;
    viewChanged = 1;
    checkViewChange();
}

void Scene::setPose(Fixed x, Fixed y, Angle angle, int32_t eye)
{
    // Only stores the pose; the values derived from it follow in frame().
    playerX = x;
    playerY = y;
    playerAngle = angle;
    eyeHeight = eye;
}

void Scene::frame()
{
    checkViewChange();
    updateHeading();
    updateEyeHeight();
    castColumns();
}

uint8_t Scene::pixel(int column, int row) const
{
    // Four neighbouring columns share one address, one in each plane: column 7 is byte 1 of its
    // row in plane 3. The cast keeps the address within 16 bits.
    const uint16_t offset = static_cast<uint16_t>(drawPage + windowOrigin + rowOffset[row] + (column >> 2));
    return machine.plane(column & 3)[offset];
}

void Scene::clearGrid()
{
    for (auto& row : worldGrid) {
        for (MapCell& cell : row) {
            cell.faceX = WallFace{0, 0};
            cell.faceY = WallFace{0, 0};
        }
    }
}

void Scene::setFaceX(int x, int y, uint8_t code)
{
    setFace(worldGrid[y][x].faceX, code);
}
void Scene::setFaceY(int x, int y, uint8_t code)
{
    setFace(worldGrid[y][x].faceY, code);
}

}   // namespace scene
