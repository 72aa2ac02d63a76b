/*
 * Rasterises words from a small table of letter shapes. wordMask turns each pixel centre into
 * glyph cell coordinates and asks glyphCovers, which picks the cell and lets cellCovers decide
 * within it. The shapes are held in cells, not pixels, so one table serves letters of different
 * sizes. Only the space and the letters in kGlyphs can be drawn.
 */
#include "tools/lettering.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

// '#' full, '.' empty; the halves by the corner they keep: 'P' top-left, 'q' top-right,
// 'b' bottom-left, 'd' bottom-right; 'v' the two bottom halves together (all but the top
// quarter between the diagonals).
struct Glyph {
    char letter = ' ';
    std::array<const char*, kGlyphRows> rows{};
};

// clang-format off
constexpr Glyph kGlyphs[] = {
    {'A', {"d###b", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#b.d#", "##v##", "#q#P#", "#...#", "#...#", "#...#", "#...#"}},
    {'O', {"d###b", "#...#", "#...#", "#...#", "#...#", "#...#", "q###P"}},
    {'R', {"####b", "#...#", "#...#", "####P", "#.qb.", "#..qb", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "qb.dP", ".qvP.", "..#.."}},
};
// clang-format on

bool cellCovers(char cell, double u, double v)
{
    // Here u and v are the position inside the cell, with v growing downwards. The strict
    // comparisons leave points on the diagonal out of the four half cells: at the centre (0.5,
    // 0.5), 'P' is empty but 'v' is covered.
    switch (cell) {
    case '#': return true;
    case '.': return false;
    case 'P': return u + v < 1.0;
    case 'q': return u > v;
    case 'b': return u < v;
    case 'd': return u + v > 1.0;
    case 'v': return !(v < u && v < 1.0 - u);
    default: throw std::logic_error(std::string("unknown glyph cell '") + cell + "'");
    }
}

}   // namespace

bool glyphCovers(char letter, double u, double v)
{
    if (letter == ' ') {
        return false;
    }
    for (const Glyph& g : kGlyphs) {
        if (g.letter == letter) {
            if (u < 0.0 || v < 0.0 || u >= kGlyphColumns || v >= kGlyphRows) {
                return false;
            }
            // The range check above makes truncation the same as floor and keeps cx within 0..4
            // and cy within 0..6.
            const int cx = static_cast<int>(u);
            const int cy = static_cast<int>(v);
            return cellCovers(g.rows[static_cast<size_t>(cy)][cx], u - cx, v - cy);
        }
    }
    throw std::invalid_argument(std::string("no glyph for the letter '") + letter + "'");
}

int letterWidth(const LetterGrid& grid)
{
    return std::accumulate(grid.columnWidths.begin(), grid.columnWidths.end(), 0);
}

int wordWidth(std::string_view word, const LetterGrid& grid)
{
    // Without this case an empty word would be minus one gap wide.
    if (word.empty()) {
        return 0;
    }
    return static_cast<int>(word.size()) * letterWidth(grid) + (static_cast<int>(word.size()) - 1) * grid.gap;
}

Image wordMask(std::string_view word, const LetterGrid& grid)
{
    // An empty word has width 0, which Image refuses with std::invalid_argument.
    Image mask(wordWidth(word, grid), kGlyphRows * grid.rowHeight);
    const int pitch = letterWidth(grid) + grid.gap;
    for (size_t i = 0; i < word.size(); ++i) {
        const int left = static_cast<int>(i) * pitch;
        int columnLeft = left;
        for (int column = 0; column < kGlyphColumns; ++column) {
            const int cw = grid.columnWidths[static_cast<size_t>(column)];
            for (int px = 0; px < cw; ++px) {
                // A column 4 pixels wide is sampled at 0.125, 0.375, 0.625 and 0.875 of its cell,
                // so u never reaches the next column.
                const double u = column + (px + 0.5) / cw;
                for (int y = 0; y < mask.height; ++y) {
                    const double v = (y + 0.5) / grid.rowHeight;
                    if (glyphCovers(word[i], u, v)) {
                        mask.at(columnLeft + px, y) = 1;
                    }
                }
            }
            columnLeft += cw;
        }
    }
    return mask;
}

}   // namespace tools
