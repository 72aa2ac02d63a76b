#pragma once
// Test fixture shared by the ray caster's and the renderer's tests: the emulated PC in an
// unchained 256-colour mode, a texture table of known patterns loaded through the real loader,
// and a window set up for the whole screen. The program's state starts and ends at its start
// values.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "support/fixed.h"
#include "tests/common/machine.h"
#include "world/grid.h"

namespace scene {

inline constexpr int kTextureCount = 11;

// Texel (u, v) of table entry t, all 64 x 64:
//   solid entries: 1 + u, so a pixel tells the texture column and is never 79 or 159;
//   2 (grille): 0 in columns 0..31 (span 0 .. 0x7FFF), 200 + (v & 7) elsewhere;
//   4 and 5: like the grille;
//   6 (mirror): a frame of 220 one texel wide at the sides and four rows high, 0 inside;
//   8 (floor): (u * 64 + v) & 0xFF.
uint8_t texel(int t, int u, int v);

Fixed cells(double value);   // a coordinate in cells as Fixed

class Scene {
public:
    explicit Scene(int16_t width = 320, int16_t height = 200);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Resizes the window (and the screen geometry to width x height of the mode).
    void setMode(int16_t width, int16_t height);
    void setWindow(int16_t width, int16_t height);
    void setPose(Fixed x, Fixed y, Angle angle, int32_t eye = 0x8000);
    // The frame-loop steps that bring the tables up to date, then every column.
    void frame();
    // Window pixel (column, row) of the draw page.
    uint8_t pixel(int column, int row) const;
    // Every face of the grid open.
    static void clearGrid();
    static void setFaceX(int x, int y, uint8_t code);
    static void setFaceY(int x, int y, uint8_t code);

    kit::TestMachine<> rig;
    platform::VirtualHost& host = rig.host;
    platform::Machine& machine = rig.machine;
};

}   // namespace scene
