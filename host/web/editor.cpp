// The world editor's functions, called by the edit page (velmora-edit.js) while the program
// waits: they hold the level being drawn, check it with the level reader (the same text a save
// downloads, read back), and hand a closed world to the walk, which takes it at its next frame.
// The page reads the results through the pointers they return, in the program's memory.

#include "host/web/editor.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "raycast/rays.h"
#include "render/column.h"
#include "resources/resource.h"
#include "world/level.h"
#include "world/player.h"

namespace {

const platform::Machine* machine = nullptr;
std::string fileName = "edit.lvl";
std::unique_ptr<Level> editing;   // the level on the map
std::unique_ptr<Level> walking;   // the last closed world handed to the walk
bool handOver = false;            // walking has not reached the walk's grid yet
std::string message;
std::string written;
int mapLine = 0;
int32_t info[16] = {};

bool walkFromHere = false;
Fixed walkToX = 0;
Fixed walkToY = 0;
Angle walkToAngle = 0;

std::vector<uint8_t> texturePixels;

// One ray's path: the eye, then every face it met, in the order the walk met them.
struct RayPath {
    Fixed eyeX = 0;
    Fixed eyeY = 0;
    std::vector<int32_t> hits;   // x, y, cell x, cell y, 1 for faceX, kind; six a face
};
bool recordRays = false;
std::map<int, RayPath> filling;      // this frame's, by column
std::vector<int32_t> rayRecord{0};   // the last whole frame's, for the page

bool wantsColumn(int column)
{
    return column % 8 == 0 || column == viewWidth / 2;
}

// The walk's face handler while rays are recorded: the face met, then the drawing as ever. A
// walk's first face comes with neither a mirror nor a see-through face in front of it; a column
// cast a second time starts its path again there.
void recordingFace(WallFace& face, Fixed scale, uint16_t position, bool onXLine)
{
    if (wantsColumn(currentColumn)) {
        RayPath& path = filling[currentColumn];
        if (mirrorDepth == 0 && behindSeeThrough == 0) {
            path.hits.clear();
            path.eyeX = playerX;
            path.eyeY = playerY;
        }
        const auto offset =
            reinterpret_cast<const uint8_t*>(&face) - reinterpret_cast<const uint8_t*>(worldGrid);
        const int32_t cell = static_cast<int32_t>(offset / static_cast<std::ptrdiff_t>(sizeof(MapCell)));
        const int32_t x = onXLine ? static_cast<int32_t>(xLine) * 65536 : xAtYLine;
        const int32_t y = onXLine ? yAtXLine : static_cast<int32_t>(yLine) * 65536;
        path.hits.insert(path.hits.end(), {x, y, cell % kGridSize, cell / kGridSize, onXLine ? 1 : 0,
                                           static_cast<int32_t>(face.kind)});
    }
    composeFace(face, scale, position, onXLine);
}

void publishRays()
{
    rayRecord.assign(1, static_cast<int32_t>(filling.size()));
    for (const auto& [column, path] : filling) {
        rayRecord.insert(rayRecord.end(),
                         {column, path.eyeX, path.eyeY, static_cast<int32_t>(path.hits.size() / 6)});
        rayRecord.insert(rayRecord.end(), path.hits.begin(), path.hits.end());
    }
    filling.clear();
}

WallFace& faceOf(MapCell (&grid)[kGridSize][kGridSize], int x, int y, bool onX)
{
    return onX ? grid[y][x].faceX : grid[y][x].faceY;
}

bool inGrid(int x, int y)
{
    return x >= 0 && y >= 0 && x < kGridSize && y < kGridSize;
}

}   // namespace

namespace webedit {

void attach(const platform::Machine& m)
{
    machine = &m;
}

void betweenFrames()
{
    if (recordRays) {
        publishRays();
    }
    if (handOver && walking) {
        handOver = false;
        // Only the faces that changed; the flickering face as the walk shows it, mirror bit aside.
        const FlickerFace old = flickerFace;
        for (int y = 0; y < kGridSize; ++y) {
            for (int x = 0; x < kGridSize; ++x) {
                for (const bool onX : {false, true}) {
                    const WallFace& want = faceOf(walking->grid, x, y, onX);
                    WallFace& have = faceOf(worldGrid, x, y, onX);
                    const bool flickering = old.present && old.x == x && old.y == y && old.onX == onX &&
                                            walking->flicker.present && walking->flicker.x == x &&
                                            walking->flicker.y == y && walking->flicker.onX == onX;
                    const uint8_t mask = flickering ? 0x7F : 0xFF;
                    if (have.kind != want.kind || ((have.texture ^ want.texture) & mask) != 0) {
                        have = want;
                    }
                }
            }
        }
        startX = walking->startX;
        startY = walking->startY;
        startAngle = walking->startAngle;
        flickerFace = walking->flicker;
        if (!standsInside(*walking, playerX, playerY)) {
            playerX = startX;
            playerY = startY;
            playerAngle = startAngle;
        }
    }
    if (walkFromHere) {
        walkFromHere = false;
        playerX = walkToX;
        playerY = walkToY;
        playerAngle = walkToAngle;
    }
}

}   // namespace webedit

extern "C" {

// The level of text (size bytes) becomes the one on the map, named fileName in messages; a text
// the reader refuses leaves the map as it was. 1 when it was taken, else 0 with the reader's
// message.
EMSCRIPTEN_KEEPALIVE int velmoraEditOpenText(const char* text, int size, const char* name)
{
    auto level = std::make_unique<Level>();
    const std::string_view bytes(text, static_cast<size_t>(size < 0 ? 0 : size));
    if (size > kMaxLevelBytes) {
        message =
            std::string(name) + ": the file is larger than " + std::to_string(kMaxLevelBytes) + " bytes";
        return 0;
    }
    if (!parseLevel(bytes, name, *level, message) ||
        (resTab != nullptr && !checkLevelTextures(*level, resTab->count, name, message))) {
        return 0;
    }
    fileName = name;
    message.clear();
    // The page keeps the bytes it opened (velmoraEditText gives them until the next write).
    written.assign(bytes);
    if (!walking) {
        // The first level is the one the walk was started on.
        walking = std::make_unique<Level>(*level);
    }
    editing = std::move(level);
    return 1;
}

// A file of the page's bundle (or the level the address carried), as velmoraEditOpenText.
EMSCRIPTEN_KEEPALIVE int velmoraEditOpenFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = std::string(path) + ": there is no such file";
        return 0;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return velmoraEditOpenText(text.data(), static_cast<int>(text.size()), path);
}

EMSCRIPTEN_KEEPALIVE const char* velmoraEditMessage()
{
    return message.c_str();
}

// The map's grid, 32 x 32 cells of 16 bytes, [y][x]: faceY at byte 0, faceX at byte 3 (the
// texture byte, then the kind, low byte first). Null before a level is open.
EMSCRIPTEN_KEEPALIVE uint8_t* velmoraEditGrid()
{
    return editing ? reinterpret_cast<uint8_t*>(editing->grid) : nullptr;
}

EMSCRIPTEN_KEEPALIVE void velmoraEditSetFace(int x, int y, int onX, int texture, int kind)
{
    if (editing && inGrid(x, y)) {
        faceOf(editing->grid, x, y, onX != 0) =
            WallFace{static_cast<uint8_t>(texture), static_cast<uint16_t>(kind)};
    }
}

EMSCRIPTEN_KEEPALIVE void velmoraEditSetStart(int32_t x, int32_t y, int32_t angle)
{
    if (editing) {
        editing->startX = x;
        editing->startY = y;
        editing->startAngle = static_cast<Angle>(angle);
    }
}

EMSCRIPTEN_KEEPALIVE void velmoraEditSetFlicker(int present, int x, int y, int onX)
{
    if (editing && inGrid(x, y)) {
        editing->flicker =
            FlickerFace{present != 0, static_cast<uint8_t>(x), static_cast<uint8_t>(y), onX != 0};
    }
}

// The map's start and flicker face, the walk's player, and the texture count: sixteen numbers.
EMSCRIPTEN_KEEPALIVE int32_t* velmoraEditInfo()
{
    std::memset(info, 0, sizeof info);
    if (editing) {
        info[0] = editing->startX;
        info[1] = editing->startY;
        info[2] = editing->startAngle;
        info[3] = editing->flicker.present ? 1 : 0;
        info[4] = editing->flicker.x;
        info[5] = editing->flicker.y;
        info[6] = editing->flicker.onX ? 1 : 0;
    }
    info[7] = playerX;
    info[8] = playerY;
    info[9] = playerAngle;
    info[10] = resTab != nullptr ? resTab->count : 0;
    info[11] = viewWidth;
    // The view cone: the directions of the first and the last column.
    if (columnDirX != nullptr && viewWidth > 0) {
        info[12] = columnDirX[0];
        info[13] = columnDirY[0];
        info[14] = columnDirX[viewWidth - 1];
        info[15] = columnDirY[viewWidth - 1];
    }
    return info;
}

// The map's level as its file; 1 with the text at velmoraEditText, else 0 with the reason.
EMSCRIPTEN_KEEPALIVE int velmoraEditWrite()
{
    if (!editing) {
        message = "no level is open";
        return 0;
    }
    if (!writeLevelText(*editing, written, message)) {
        message = fileName + ": " + message;
        return 0;
    }
    // The line of "map", from 1: a message's line less this is the drawing's line, from 1.
    mapLine = 0;
    size_t at = 0;
    for (int line = 1; at < written.size(); ++line) {
        const size_t end = written.find('\n', at);
        if (written.compare(at, end - at, "map") == 0) {
            mapLine = line;
            break;
        }
        at = end + 1;
    }
    return 1;
}

// The text last written, or the bytes last opened.
EMSCRIPTEN_KEEPALIVE const char* velmoraEditText()
{
    return written.data();
}

EMSCRIPTEN_KEEPALIVE int velmoraEditTextSize()
{
    return static_cast<int>(written.size());
}

EMSCRIPTEN_KEEPALIVE int velmoraEditMapLine()
{
    return mapLine;
}

// The map's level through the writer and back through the reader: 1 when it loads (it then
// goes to the walk at its next frame), 0 with the reader's message (the walk keeps its world).
EMSCRIPTEN_KEEPALIVE int velmoraEditCheck()
{
    if (velmoraEditWrite() == 0) {
        return 0;
    }
    auto level = std::make_unique<Level>();
    if (!parseLevel(written, fileName, *level, message) ||
        (resTab != nullptr && !checkLevelTextures(*level, resTab->count, fileName, message))) {
        return 0;
    }
    message.clear();
    walking = std::move(level);
    handOver = true;
    return 1;
}

// The player to (x, y) facing angle at the next frame, when that stands inside the walk's
// world; 0 when it does not.
EMSCRIPTEN_KEEPALIVE int velmoraEditWalkFrom(int32_t x, int32_t y, int32_t angle)
{
    if (!walking || !standsInside(*walking, x, y)) {
        return 0;
    }
    walkToX = x;
    walkToY = y;
    walkToAngle = static_cast<Angle>(angle);
    walkFromHere = true;
    return 1;
}

// Texture i of the loaded list as RGBA rows in the DAC's colours, its size at size[0], size[1];
// null when there is no such texture.
EMSCRIPTEN_KEEPALIVE uint8_t* velmoraEditTexture(int i, int32_t* size)
{
    if (resTab == nullptr || machine == nullptr || i < 0 || i >= resTab->count || resTab->res[i] == nullptr) {
        return nullptr;
    }
    const Texture& t = *resTab->res[i];
    const auto& dac = machine->dac();
    const auto eight = [](uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); };
    texturePixels.resize(static_cast<size_t>(t.columns) * t.rows * 4);
    for (int v = 0; v < t.rows; ++v) {
        for (int u = 0; u < t.columns; ++u) {
            const uint8_t index = t.data[static_cast<size_t>(u) * t.rows + static_cast<size_t>(v)];
            uint8_t* out = &texturePixels[(static_cast<size_t>(v) * t.columns + static_cast<size_t>(u)) * 4];
            out[0] = eight(dac[index][0]);
            out[1] = eight(dac[index][1]);
            out[2] = eight(dac[index][2]);
            out[3] = 0xFF;
        }
    }
    size[0] = t.columns;
    size[1] = t.rows;
    return texturePixels.data();
}

// The walk's rays on (every 8th column and the middle one) or off. Off, the walk's face
// handler is its own again.
EMSCRIPTEN_KEEPALIVE void velmoraEditRays(int on)
{
    recordRays = on != 0;
    faceHandler = recordRays ? recordingFace : composeFace;
    filling.clear();
    rayRecord.assign(1, 0);
}

// The last whole frame's rays: a count, then for each ray its column, the eye's x and y, the
// number of faces met and, for each, x, y, cell x, cell y, 1 for faceX, and the face's kind.
EMSCRIPTEN_KEEPALIVE int32_t* velmoraEditRayRecord()
{
    return rayRecord.data();
}

}   // extern "C"
