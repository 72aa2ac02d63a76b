#pragma once
// Level files: a world drawn as text, read through DOS into a whole grid, a start pose and the
// flickering face. Without one, buildWorld's room is the world.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixed.h"
#include "world/grid.h"

// The face whose mirror bit the frame loop flips every frame.
struct FlickerFace {
    bool present = false;
    uint8_t x = 0;
    uint8_t y = 0;
    bool onX = false;   // faceX of the cell, else faceY
};

// The start pose and the flickering face of the world in force. They start as the built-in
// room's; installLevel (world/) replaces them; setPlayerStart (world/) and the frame loop
// (app/) read them.
inline constexpr Fixed kRoomStartX = 0x2C000;
inline constexpr Fixed kRoomStartY = 0x78000;
inline constexpr Angle kRoomStartAngle = 0x8000;
inline constexpr FlickerFace kRoomFlicker{true, 4, 6, false};
extern Fixed startX;
extern Fixed startY;
extern Angle startAngle;
extern FlickerFace flickerFace;

// One character of the legend, with the line that defined it (the texture count is checked
// against it once the texture list is loaded).
struct LegendEntry {
    char character = 0;
    uint8_t texture = 0;
    uint16_t kind = 0;
    int line = 0;
};

struct Level {
    MapCell grid[kGridSize][kGridSize] = {};
    Fixed startX = 0;
    Fixed startY = 0;
    Angle startAngle = 0;
    FlickerFace flicker{};
    std::string name;
    std::vector<LegendEntry> legend;
    // The header's comment lines, '#' and all, in their order.
    std::vector<std::string> comments;
    // The cells a ray or the player can reach from the start cell: the inside of the world.
    std::array<bool, kGridSize * kGridSize> inside{};
};

// The most a level file may hold; a longer file is refused before it is parsed.
inline constexpr long kMaxLevelBytes = 65536;

// Parses a level's text. On failure returns false with error set to "FILE:LINE[:CHAR]: what is
// wrong", fileName being the FILE; lines and characters are counted from 1 there.
bool parseLevel(std::string_view text, const std::string& fileName, Level& level, std::string& error);

// Every texture of the legend is below count, the length of the texture list.
bool checkLevelTextures(const Level& level, int count, const std::string& fileName, std::string& error);

// The whole file through the emulated PC's DOS; false with "FILE: what is wrong" in error.
bool readLevelFile(const std::string& path, std::string& text, std::string& error);

// A point the player may stand on: in a cell of the inside, not on a blocking face's line.
bool standsInside(const Level& level, Fixed x, Fixed y);

// The level becomes the world: the whole of worldGrid, startX, startY, startAngle and
// flickerFace.
void installLevel(const Level& level);

// The level as a file: the first line, the comments, name, start, flicker and legend lines,
// then the drawing up to the last line that carries a face. A face of the grid whose texture
// and kind the legend lacks gets a new character. False, with the reason in error, for a face
// that the format cannot hold (an open kind with a texture, or a kind other than the three).
bool writeLevelText(const Level& level, std::string& text, std::string& error);

// The built-in room (levelCodes, its start and its flickering face) as a level file.
std::string roomLevelText();

// What a window's title calls a level: the name its file gives, else the file's own name.
std::string levelTitle(std::string_view bytes, const std::string& fileName);

// A 64-bit FNV-1a digest of a file's bytes, as 16 hex digits: what a recording names a level by.
std::string levelDigest(std::string_view bytes);
