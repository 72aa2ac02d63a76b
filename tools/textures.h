#pragma once
// The wall and floor textures, drawn procedurally. Texture k is the one that the level's wall
// type k + 1 shows; textures 2, 4, 5 and 6 use colour 0 for the texels a ray sees through.

#include "tools/image.h"

namespace tools {

inline constexpr int kTextureCount = 11;

enum TextureNumber : int {
    kStone = 0,
    kBrick = 1,
    kGrille = 2,   // passable see-through
    kWood = 3,
    kLattice = 4,   // blocking see-through
    kBars = 5,      // blocking see-through
    kMirror = 6,    // overlay of a mirror wall: a frame around a colour-0 interior
    kBanner = 7,    // scrolled sideways by the program
    kFloor = 8,     // laid on every floor cell, so it tiles both ways
    kMetal = 9,
    kMossyStone = 10,
};

// Width of the mirror's frame in texels; everything inside it is colour 0.
inline constexpr int kMirrorFrame = 4;

// Texture number (0 .. kTextureCount - 1) drawn afresh; the same picture on every call, holding
// neither the plain floor colour nor the plain sky colour. Every texture repeats seamlessly from
// its right edge to its left, since neighbouring faces show the same texture side by side.
Image drawTexture(int number);

}   // namespace tools
