#include "scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "display/video.h"
#include "platform/pc.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "render/floor.h"
#include "render/sky.h"
#include "render/slice.h"
#include "resources/resource.h"
#include "world/player.h"
#include "world/state.h"

namespace scene {

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put32(Bytes& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

void chunk(Bytes& out, const char* id, const Bytes& body)
{
    out.insert(out.end(), id, id + 4);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
}

// A 64 x 64 PBM with a stored body.
Bytes pbm(int t)
{
    Bytes header;
    put16(header, 64);
    put16(header, 64);
    put32(header, 0);
    header.insert(header.end(), {8, 0, 0, 0});
    put16(header, 0);
    header.insert(header.end(), {1, 1});
    put16(header, 64);
    put16(header, 64);
    Bytes body;
    for (int v = 0; v < 64; ++v) {
        for (int u = 0; u < 64; ++u) {
            body.push_back(texel(t, u, v));
        }
    }
    Bytes inside = {'P', 'B', 'M', ' '};
    chunk(inside, "BMHD", header);
    chunk(inside, "CMAP", Bytes(768, 0));
    chunk(inside, "BODY", body);
    Bytes file = {'F', 'O', 'R', 'M'};
    put32(file, static_cast<uint32_t>(inside.size()));
    file.insert(file.end(), inside.begin(), inside.end());
    return file;
}

// One table for the whole test program, written and loaded once.
ResourceTable* sharedTable()
{
    static std::unique_ptr<ResourceTable> table = [] {
        char pattern[] = "/tmp/velmora-scene-XXXXXX";
        const char* dir = mkdtemp(pattern);
        EXPECT_NE(dir, nullptr);
        std::ostringstream list;
        list << kTextureCount << "\n";
        for (int t = 0; t < kTextureCount; ++t) {
            // Appended piece by piece: gcc 12 warns falsely about a chain of + on strings.
            std::string name = dir;
            name += "/t";
            name += std::to_string(t);
            name += ".pbm";
            const Bytes file = pbm(t);
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            list << "64 64 " << t << " " << name << "\n";
        }
        std::istringstream in(list.str());
        auto loaded = std::make_unique<ResourceTable>(in);
        std::filesystem::remove_all(dir);
        return loaded;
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
    case 8: return static_cast<uint8_t>((u * 64 + v) & 0xFF);
    default: return static_cast<uint8_t>(1 + u);
    }
}

Fixed cells(double value)
{
    return static_cast<Fixed>(std::lround(value * 65536.0));
}

Scene::Scene(int16_t width, int16_t height)
{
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
    hitObserver = nullptr;
    releaseView();
    releaseFloorTexture();
    releaseSky();
    resTab = nullptr;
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

int exitStatusOf(void (*body)())
{
    try {
        body();
    } catch (const platform::ProgramExit& e) {
        return e.status;
    }
    return -1;
}

}   // namespace scene
