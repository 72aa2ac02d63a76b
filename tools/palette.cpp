/*
 * Builds the game's colour table and serialises palettes for a bitmap's CMAP chunk. gamePalette
 * lays the fixed text colours first, then fills the indices from 16 up with gradients, most of
 * them in pairs that meet at a shared middle colour. Ramp::shade works the other way round,
 * turning a brightness into an index within such a stretch.
 */
#include "tools/palette.h"

#include <cmath>

namespace tools {

// Values of t outside 0..1 are clamped, so the result stays within the ramp's count entries. With
// count 32, t = 0.5 gives 15.5, which rounds to first + 16.
uint8_t Ramp::shade(double t) const
{
    const double c = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return static_cast<uint8_t>(first + static_cast<int>(std::lround(c * (count - 1))));
}

// Both ends are included and get exactly a and b. A single entry takes a, which also avoids
// dividing by zero, and from above to writes nothing.
void fillGradient(Palette& palette, int from, int to, Rgb a, Rgb b)
{
    const auto mix = [](uint8_t p, uint8_t q, double t) {
        return static_cast<uint8_t>(std::lround(p + (q - p) * t));
    };
    for (int i = from; i <= to; ++i) {
        const double t = to == from ? 0.0 : static_cast<double>(i - from) / (to - from);
        palette[static_cast<size_t>(i)] = Rgb{mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
    }
}

// Writes entries 0 to 15 and leaves the others as they were.
void fillTextColours(Palette& palette)
{
    // clang-format off
    static constexpr Rgb kText[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    // clang-format on
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<size_t>(i)] = kText[i];
    }
}

Palette gamePalette()
{
    Palette p{};
    fillTextColours(p);
    fillGradient(p, 16, 31, {18, 18, 22}, {100, 100, 106});
    // Index 31 is written by this call and the one before with the same colour, so the ramp has no
    // jump there; change both values together.
    fillGradient(p, 31, 47, {100, 100, 106}, {226, 224, 216});
    fillGradient(p, 48, 63, {36, 32, 26}, {224, 210, 182});
    fillGradient(p, 64, 79, {24, 13, 6}, {122, 84, 52});
    fillGradient(p, 79, 95, {122, 84, 52}, {240, 208, 158});
    fillGradient(p, 96, 111, {38, 9, 6}, {152, 54, 34});
    fillGradient(p, 111, 127, {152, 54, 34}, {242, 160, 116});
    fillGradient(p, 128, 135, {6, 8, 38}, {32, 54, 146});
    fillGradient(p, 135, 143, {32, 54, 146}, {156, 184, 250});
    fillGradient(p, 144, 159, {30, 58, 130}, {104, 156, 228});
    fillGradient(p, 159, 167, {104, 156, 228}, {188, 210, 240});
    fillGradient(p, 167, 175, {188, 210, 240}, {253, 253, 255});
    fillGradient(p, 176, 191, {10, 20, 6}, {72, 112, 34});
    fillGradient(p, 191, 207, {72, 112, 34}, {198, 224, 122});
    fillGradient(p, 208, 215, {6, 26, 28}, {42, 112, 104});
    fillGradient(p, 215, 222, {42, 112, 104}, {172, 236, 216});
    // This copies the colour as it stands now, so the gradient that sets the source entry has to
    // run earlier.
    p[kFloorBrownTwin] = p[kPlainFloorColour];
    fillGradient(p, 224, 231, {14, 16, 20}, {84, 90, 102});
    fillGradient(p, 231, 239, {84, 90, 102}, {212, 218, 228});
    fillGradient(p, 240, 247, {46, 27, 6}, {182, 128, 36});
    fillGradient(p, 247, 255, {182, 128, 36}, {255, 242, 172});
    return p;
}

std::vector<uint8_t> cmapBytes(const Palette& palette)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(768);
    for (const Rgb& c : palette) {
        bytes.push_back(c.r);
        bytes.push_back(c.g);
        bytes.push_back(c.b);
    }
    return bytes;
}

}   // namespace tools
