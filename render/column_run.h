#pragma once
// What the drawer loops of every kernel share (render/drawers.cpp, render/drawers_x86.cpp): one
// clipped slice ready to draw, and the open rows of a face taken out as bits and put back.

#include <algorithm>
#include <cstdint>

#include "display/video.h"
#include "render/column.h"

// One clipped slice, ready for a drawer loop.
struct ColumnRun {
    const uint8_t* source = nullptr;     // the texture column
    uint8_t* dest = nullptr;             // the first row drawn
    int32_t count = 0;                   // rows to draw
    uint32_t texRow = 0;                 // Fixed texture row of the first row, wrapping
    uint32_t step = 0;                   // Fixed texture rows per window row
    int32_t lastTexel = 0;               // rows - 1
    const uint16_t* runEnds = nullptr;   // the column's run ends (Texture::runEnds), if known
};

// The wide lookups take a texture column of up to one block of texels and give a block of rows.
inline constexpr int32_t kBlock = 64;
inline constexpr int32_t kMaxBlocks = (kMaxScreenRows + kBlock - 1) / kBlock;
inline constexpr int32_t kWideRows = 8;   // fewer rows go one by one

// The low n bits, n = 0 .. 64.
inline uint64_t lowBits(int32_t n)
{
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// Rows first .. last, below every one of the count spans, added to them: to the last span where
// they touch it, so that the spans stay apart. A drawer that builds a list may keep its count
// in a local of its own.
template <typename Count>
inline void appendRows(RowSpan* spans, Count& count, int32_t first, int32_t last)
{
    if (count > 0 && spans[count - 1].last + 1 == first) {
        spans[count - 1].last = static_cast<int16_t>(last);
        return;
    }
    spans[count++] = {static_cast<int16_t>(first), static_cast<int16_t>(last)};
}

inline void addRows(OpenRows& out, int32_t first, int32_t last)
{
    appendRows(out.spans, out.count, first, last);
}

// The open rows of one face (window rows firstRow .. lastRow) as a bit row, bit 0 its first
// row, for a drawer that closes them a block at a time. Taking them out starts the spare list
// with the open rows above the face; putting them back adds what is left open and the rows
// below, and makes the spare list the open one.
class OpenBits {
public:
    OpenBits(int32_t firstRow, int32_t count) : firstRow(firstRow), lastRow(firstRow + count - 1) { }

    void takeOut()
    {
        OpenRows& left = *spareOpenRows;
        left.count = 0;
        for (; after < openRows->count && openRows->spans[after].first <= lastRow; ++after) {
            const RowSpan span = openRows->spans[after];
            if (span.first < firstRow) {
                addRows(left, span.first, std::min<int32_t>(span.last, firstRow - 1));
            }
            if (span.last >= firstRow) {
                setBits(std::max<int32_t>(span.first, firstRow) - firstRow,
                        std::min<int32_t>(span.last, lastRow) - firstRow);
            }
            if (span.last > lastRow) {
                below = {static_cast<int16_t>(lastRow + 1), span.last};
            }
        }
    }

    void putBack()
    {
        OpenRows& left = *spareOpenRows;
        const int32_t words = (lastRow - firstRow) / 64 + 1;
        for (int32_t word = 0; word < words; ++word) {
            uint64_t rest = bits[word];
            while (rest != 0) {
                const int32_t from = __builtin_ctzll(rest);
                const uint64_t above = ~rest >> from;
                const int32_t length = above == 0 ? 64 - from : __builtin_ctzll(above);
                const int32_t first = firstRow + word * 64 + from;
                addRows(left, first, first + length - 1);
                rest &= ~(lowBits(from + length) & ~lowBits(from));
            }
        }
        if (below.first <= below.last) {
            addRows(left, below.first, below.last);
        }
        for (; after < openRows->count; ++after) {
            addRows(left, openRows->spans[after].first, openRows->spans[after].last);
        }
        swapOpenRows();
    }

    uint64_t bits[kMaxBlocks] = {};   // word w: rows 64 w .. 64 w + 63 of the face

private:
    // Sets bits from .. to.
    void setBits(int32_t from, int32_t to)
    {
        for (int32_t word = from / 64; word <= to / 64; ++word) {
            const int32_t low = std::max(from - word * 64, 0);
            const int32_t high = std::min(to - word * 64, 63);
            bits[word] |= lowBits(high + 1) & ~lowBits(low);
        }
    }

    int32_t firstRow;
    int32_t lastRow;
    int after = 0;   // the first open span below the face
    RowSpan below{0, -1};
};
