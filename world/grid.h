#pragma once
// The world: 32 x 32 cells whose walls stand on the cell edges.

#include <cstdint>

namespace WallKind {
inline constexpr uint16_t Blocking = 0x80;   // flag: the face stops the player
inline constexpr uint16_t Open = 0;
inline constexpr uint16_t Solid = 1;
inline constexpr uint16_t Masked = 2;   // texel 0 is see-through
inline constexpr uint16_t Mirror = 3;
}   // namespace WallKind

#pragma pack(push, 1)
struct WallFace {
    uint8_t texture;   // bit 7 mirrored, bits 0-6 texture number
    uint16_t kind;     // WallKind
};

struct MapCell {
    WallFace faceY;   // on the line Y = y, from X = x to x + 1
    WallFace faceX;   // on the line X = x, from Y = y to y + 1
    WallFace spareFaces[2];
    uint32_t objectLink;   // a far pointer in the cell layout; never read
};
#pragma pack(pop)
static_assert(sizeof(WallFace) == 3);
static_assert(sizeof(MapCell) == 16);

inline constexpr int kGridSize = 32;

extern MapCell worldGrid[kGridSize][kGridSize];   // [y][x]
static_assert(sizeof(worldGrid[0]) == 512);

extern const uint16_t levelWidth;
extern const uint16_t levelHeight;
extern const uint8_t levelCodes[10][20];
extern const uint16_t kindOfType[128];

void setFace(WallFace& face, uint8_t code);
void buildWorld();
