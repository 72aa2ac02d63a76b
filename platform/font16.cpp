// The 8x16 font of the video ROM, the one the text mode loads into plane 2. It is drawn here:
// the characters of the 8x8 font, each of its rows shown on two scan lines; at their code page
// 437 places the accented letters (the plain letter with its accent above or cedilla below, a
// capital squeezed into the lower lines to make room), a few signs, the shades, the blocks and
// the single and double box-drawing lines, from the lines that leave each cell; every other
// character blank.

#include <algorithm>

#include "platform/font.h"

namespace platform {

namespace {

using Glyph = uint8_t[16];

constexpr uint8_t dot(int x)
{
    return static_cast<uint8_t>(0x80u >> x);
}

// The lines that leave a box-drawing cell upwards, downwards, to the left and to the right:
// 0 none, 1 single, 2 double.
struct BoxLines {
    uint8_t code;
    uint8_t up, down, left, right;
};

// clang-format off
constexpr BoxLines kBoxLines[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};
// clang-format on

// A single line runs on column 3 or scan line 7, a double one on columns 2 and 4 or scan lines
// 6 and 8. "Near" and "far" are the rails of the crossing line seen from the segment's side.
constexpr int kSingleColumn = 3;
constexpr int kSingleLine = 7;
constexpr int kThrough = -1;

// Where a vertical rail at column x coming from above (up) or below ends, by the rules that make
// single and double lines join: a rail facing a double line on its own side stops at that
// line's near rail, one that has nothing beside it runs on to the far rail or straight through.
int verticalEnd(const BoxLines& b, bool up, int kind, int x)
{
    const int across = std::max(b.left, b.right);
    const bool opposite = (up ? b.down : b.up) != 0;
    if (across == 0) {
        return opposite ? kThrough : kSingleLine;
    }
    const int nearLine = across == 2 ? (up ? 6 : 8) : kSingleLine;
    const int farLine = across == 2 ? (up ? 8 : 6) : kSingleLine;
    if (kind == 1) {
        if (opposite) {
            return kThrough;
        }
        if (across == 1) {
            return kSingleLine;
        }
        return b.left != 0 && b.right != 0 ? nearLine : farLine;
    }
    const bool sideLine = (x < kSingleColumn ? b.left : b.right) != 0;
    if (across == 1) {
        return opposite ? kThrough : kSingleLine;
    }
    if (sideLine) {
        return nearLine;
    }
    return opposite ? kThrough : farLine;
}

// The same for a horizontal rail on scan line y coming from the left or the right.
int horizontalEnd(const BoxLines& b, bool left, int kind, int y)
{
    const int across = std::max(b.up, b.down);
    const bool opposite = (left ? b.right : b.left) != 0;
    if (across == 0) {
        return opposite ? kThrough : kSingleColumn;
    }
    const int nearColumn = across == 2 ? (left ? 2 : 4) : kSingleColumn;
    const int farColumn = across == 2 ? (left ? 4 : 2) : kSingleColumn;
    if (kind == 1) {
        if (opposite) {
            return kThrough;
        }
        if (across == 1) {
            return kSingleColumn;
        }
        return b.up != 0 && b.down != 0 ? nearColumn : farColumn;
    }
    const bool sideLine = (y < kSingleLine ? b.up : b.down) != 0;
    if (across == 1) {
        return opposite ? kThrough : kSingleColumn;
    }
    if (sideLine) {
        return nearColumn;
    }
    return opposite ? kThrough : farColumn;
}

void drawBox(Glyph& g, const BoxLines& b)
{
    const auto rails = [](int kind, int single) {
        struct Rails {
            int count;
            int at[2];
        };
        return kind == 1 ? Rails{1, {single, 0}} : Rails{2, {single - 1, single + 1}};
    };
    for (const bool up : {true, false}) {
        const int kind = up ? b.up : b.down;
        if (kind == 0) {
            continue;
        }
        const auto r = rails(kind, kSingleColumn);
        for (int i = 0; i < r.count; ++i) {
            const int x = r.at[i];
            const int end = verticalEnd(b, up, kind, x);
            const int first = up || end == kThrough ? 0 : end;
            const int last = !up || end == kThrough ? 15 : end;
            for (int y = first; y <= last; ++y) {
                g[y] = static_cast<uint8_t>(g[y] | dot(x));
            }
        }
    }
    for (const bool left : {true, false}) {
        const int kind = left ? b.left : b.right;
        if (kind == 0) {
            continue;
        }
        const auto r = rails(kind, kSingleLine);
        for (int i = 0; i < r.count; ++i) {
            const int y = r.at[i];
            const int end = horizontalEnd(b, left, kind, y);
            const int first = left || end == kThrough ? 0 : end;
            const int last = !left || end == kThrough ? 7 : end;
            for (int x = first; x <= last; ++x) {
                g[y] = static_cast<uint8_t>(g[y] | dot(x));
            }
        }
    }
}

enum class Accent : uint8_t { Acute, Grave, Circumflex, Diaeresis, Ring, Tilde, Cedilla };

struct AccentedLetter {
    uint8_t code;
    char letter;
    Accent accent;
};

// clang-format off
constexpr AccentedLetter kAccented[] = {
    {0x80, 'C', Accent::Cedilla},    {0x81, 'u', Accent::Diaeresis},  {0x82, 'e', Accent::Acute},
    {0x83, 'a', Accent::Circumflex}, {0x84, 'a', Accent::Diaeresis},  {0x85, 'a', Accent::Grave},
    {0x86, 'a', Accent::Ring},       {0x87, 'c', Accent::Cedilla},    {0x88, 'e', Accent::Circumflex},
    {0x89, 'e', Accent::Diaeresis},  {0x8A, 'e', Accent::Grave},      {0x8B, 'i', Accent::Diaeresis},
    {0x8C, 'i', Accent::Circumflex}, {0x8D, 'i', Accent::Grave},      {0x8E, 'A', Accent::Diaeresis},
    {0x8F, 'A', Accent::Ring},       {0x90, 'E', Accent::Acute},      {0x93, 'o', Accent::Circumflex},
    {0x94, 'o', Accent::Diaeresis},  {0x95, 'o', Accent::Grave},      {0x96, 'u', Accent::Circumflex},
    {0x97, 'u', Accent::Grave},      {0x98, 'y', Accent::Diaeresis},  {0x99, 'O', Accent::Diaeresis},
    {0x9A, 'U', Accent::Diaeresis},  {0xA0, 'a', Accent::Acute},      {0xA1, 'i', Accent::Acute},
    {0xA2, 'o', Accent::Acute},      {0xA3, 'u', Accent::Acute},      {0xA4, 'n', Accent::Tilde},
    {0xA5, 'N', Accent::Tilde},
};
// clang-format on

// The accent's scan lines, from line 0 (or, for the cedilla, line 14) down.
struct AccentShape {
    int firstLine;
    uint8_t lines[3];
};

AccentShape shapeOf(Accent a)
{
    switch (a) {
    case Accent::Acute: return {1, {0x0C, 0x18, 0x00}};
    case Accent::Grave: return {1, {0x30, 0x18, 0x00}};
    case Accent::Circumflex: return {1, {0x18, 0x66, 0x00}};
    case Accent::Diaeresis: return {1, {0x6C, 0x6C, 0x00}};
    case Accent::Ring: return {0, {0x18, 0x24, 0x18}};
    case Accent::Tilde: return {1, {0x76, 0xDC, 0x00}};
    case Accent::Cedilla: return {14, {0x18, 0x30, 0x00}};
    }
    return {0, {0, 0, 0}};
}

void drawAccented(Glyph& g, const AccentedLetter& a, const uint8_t (&base)[16])
{
    const bool capital = a.letter >= 'A' && a.letter <= 'Z';
    const bool above = a.accent != Accent::Cedilla;
    for (int y = 0; y < 16; ++y) {
        g[y] = base[y];
    }
    if (capital && above) {
        // The capital's seven rows on lines 4 to 14, below the accent.
        const auto* rows = kFont8x8[static_cast<unsigned char>(a.letter)];
        for (int y = 0; y < 16; ++y) {
            g[y] = y >= 4 && y <= 14 ? rows[(y - 4) * 7 / 11] : 0x00;
        }
    } else if (above) {
        // A small letter keeps its x-height; an i loses its dot to the accent.
        for (int y = 0; y < 4; ++y) {
            g[y] = 0x00;
        }
    }
    const AccentShape shape = shapeOf(a.accent);
    for (int i = 0; i < 3 && shape.firstLine + i < 16; ++i) {
        g[shape.firstLine + i] = static_cast<uint8_t>(g[shape.firstLine + i] | shape.lines[i]);
    }
}

struct Font16 {
    uint8_t glyphs[256][16] = {};

    Font16()
    {
        for (int c = 0; c < 128; ++c) {
            for (int y = 0; y < 16; ++y) {
                glyphs[c][y] = kFont8x8[c][y / 2];
            }
        }
        for (const BoxLines& b : kBoxLines) {
            drawBox(glyphs[b.code], b);
        }
        for (const AccentedLetter& a : kAccented) {
            drawAccented(glyphs[a.code], a, glyphs[static_cast<unsigned char>(a.letter)]);
        }
        for (int y = 0; y < 16; ++y) {
            const bool even = y % 2 == 0;
            glyphs[0xB0][y] = even ? 0x22 : 0x88;                // light shade, a quarter of the dots
            glyphs[0xB1][y] = even ? 0x55 : 0xAA;                // medium shade, half
            glyphs[0xB2][y] = even ? 0xDD : 0x77;                // dark shade, three quarters
            glyphs[0xDB][y] = 0xFF;                              // full block
            glyphs[0xDC][y] = y >= 8 ? 0xFF : 0x00;              // lower half
            glyphs[0xDD][y] = 0xF0;                              // left half
            glyphs[0xDE][y] = 0x0F;                              // right half
            glyphs[0xDF][y] = y < 8 ? 0xFF : 0x00;               // upper half
            glyphs[0xFE][y] = y >= 5 && y <= 10 ? 0x3C : 0x00;   // small square
            glyphs[0xF9][y] = y >= 7 && y <= 8 ? 0x18 : 0x00;    // bullet
            glyphs[0xFA][y] = y == 7 ? 0x18 : 0x00;              // middle dot
        }
        // The degree sign, a small ring high in the cell.
        const uint8_t degree[] = {0x38, 0x6C, 0x6C, 0x38};
        for (int y = 0; y < 4; ++y) {
            glyphs[0xF8][1 + y] = degree[y];
        }
    }
};

}   // namespace

const uint8_t (&font8x16())[256][16]
{
    static const Font16 font;
    return font.glyphs;
}

}   // namespace platform
