#include "render/drawers.h"

#include <algorithm>
#include <cstddef>

#include "display/video.h"
#include "render/column.h"
#include "render/column_run.h"
#include "render/drawers_x86.h"
#include "render/kernels.h"
#include "render/kernels_wasm.h"
#include "resources/resource.h"
#include "world/player.h"

namespace {

// Clips the slice to the window, and gives the number of rows left to draw.
inline int32_t clipRows(WallSlice& slice)
{
    if (slice.topRow < 0) {
        slice.topRow = 0;
    }
    if (slice.bottomRow >= viewHeight) {
        slice.bottomRow = static_cast<int16_t>(viewHeight - 1);
    }
    return slice.bottomRow - slice.topRow + 1;
}

// The run of a clipped slice of count rows: its texture column and stepping. Made whole, so
// that no field is written twice.
inline ColumnRun runOf(const WallSlice& slice, int32_t count)
{
    const Texture& texture = *slice.texture;
    const uint32_t u = (static_cast<uint32_t>(slice.texturePosition) * texture.columns) >> 16;
    const auto column = static_cast<uint16_t>(u * texture.rows);
    uint32_t step = 0;
    if (slice.tall) {
        // The height does not fit 32 bits, so neither does the 32-bit divisor; a tall face
        // with a row in the window is always far more than 2^30 raw units high.
        step = slice.edgeSpan > 0
                   ? static_cast<uint32_t>((static_cast<int64_t>(texture.rows) << 32) / slice.edgeSpan)
                   : 0;
    } else {
        const Fixed span = static_cast<Fixed>(static_cast<uint32_t>(slice.bottomEdge) -
                                              static_cast<uint32_t>(slice.topEdge));
        step = static_cast<uint32_t>(
            fixedDiv(static_cast<Fixed>(static_cast<uint32_t>(texture.rows) << 16), span));
    }
    const uint32_t rowsAbove = static_cast<uint32_t>((viewHeight >> 1) - slice.topRow);
    return ColumnRun{
        .source = texture.data + column,
        .dest = drawTarget.pixels + slice.topRow * drawTarget.stride,
        .count = count,
        .texRow = static_cast<uint32_t>(texture.rows) * static_cast<uint32_t>(eyeHeight) - rowsAbove * step,
        .step = step,
        .lastTexel = texture.rows - 1,
        .runEnds = texture.runEnds.empty() ? nullptr : texture.runEnds.data() + column,
    };
}

// Whether every row of the run reads inside the column without clamping: the texture walk
// is monotonic, so its two ends decide.
bool insideColumn(const ColumnRun& run)
{
    const int64_t first = static_cast<int32_t>(run.texRow);
    const int64_t last = first + static_cast<int64_t>(static_cast<int32_t>(run.step)) * (run.count - 1);
    const int64_t end = static_cast<int64_t>(run.lastTexel + 1) << 16;
    return first >= 0 && first < end && last >= 0 && last < end;
}

// The integer part of a texture row, kept inside the column: rounding of the step can put
// the first or last row drawn a few 65536ths outside it.
inline int32_t clampedTexel(uint32_t texRow, int32_t lastTexel)
{
    const int32_t row = static_cast<int32_t>(texRow) >> 16;
    return row < 0 ? 0 : (row > lastTexel ? lastTexel : row);
}

template <bool kClamp>
inline int32_t texelOf(uint32_t texRow, int32_t lastTexel)
{
    return kClamp ? clampedTexel(texRow, lastTexel) : static_cast<int32_t>(texRow >> 16);
}

#if defined(__x86_64__)
// Whether rows of the run can go through a kernel's wide lookups: into consecutive bytes, from
// a column of at most one block of texels.
inline bool wide(const ColumnRun& run, int32_t stride)
{
    return kernelAtLeast(Kernel::Avx2) && stride == 1 && run.lastTexel < kBlock;
}
#endif

// Rows skipped .. skipped + count - 1 of the run. The run's fields are read one by one: a copy
// of the whole struct, just written field by field, would wait for the stores to retire.
template <bool kClamp>
void solidRows(const ColumnRun& run, int32_t skipped, int32_t count, int32_t stride)
{
    const uint8_t* const source = run.source;
    const int32_t lastTexel = run.lastTexel;
    const uint32_t step = run.step;
    uint32_t texRow = run.texRow + static_cast<uint32_t>(skipped) * step;
    uint8_t* dest = run.dest + static_cast<ptrdiff_t>(skipped) * stride;
    int32_t i = count;
    rowsDrawn += count;
#if defined(__x86_64__)
    // The kernel is tested first: it is the same at every call, and the counts are not.
    if (wide(run, stride) && count >= kWideRows) {
        if (activeKernel == Kernel::Avx512) {
            wideRunAvx512<kClamp>(source, lastTexel, step, texRow, dest, count);
        } else {
            wideRunAvx2<kClamp>(source, lastTexel, step, texRow, dest, count);
        }
        return;
    }
    if (!kClamp && kernelAtLeast(Kernel::Sse41) && stride == 1 && step < 0x10000 && lastTexel >= 15 &&
        i >= 16) {
        const int32_t done = magnifiedRun(source, lastTexel, step, texRow, dest, i);
        dest += done;
        texRow += step * static_cast<uint32_t>(done);
        i -= done;
    }
#elif defined(__wasm_simd128__)
    if (activeKernel == Kernel::Simd128 && wideSimd128(lastTexel, count, stride)) {
        wideRunSimd128<kClamp>(source, lastTexel, step, texRow, dest, count);
        return;
    }
#endif
#pragma GCC unroll 4
    for (; i > 0; --i) {
        *dest = source[texelOf<kClamp>(texRow, lastTexel)];
        dest += stride;
        texRow += step;
    }
}

// Row by row, for a face at half its texture's size or smaller, where texel runs are short:
// face rows from .. to as runs of rows of clear and of coloured texels, given in order to
// take(first, last, clear).
template <bool kClamp, typename Take>
void rowRunsOneByOne(const ColumnRun& run, int32_t from, int32_t to, Take take)
{
    const uint8_t* const source = run.source;
    const int32_t lastTexel = run.lastTexel;
    const uint32_t step = run.step;
    uint32_t texRow = run.texRow + static_cast<uint32_t>(from) * step;
    int32_t first = from;
    bool clear = source[texelOf<kClamp>(texRow, lastTexel)] == 0;
    for (int32_t i = from + 1; i <= to; ++i) {
        texRow += step;
        const bool clearHere = source[texelOf<kClamp>(texRow, lastTexel)] == 0;
        if (clearHere != clear) {
            take(first, i - 1, clear);
            first = i;
            clear = clearHere;
        }
    }
    take(first, to, clear);
}

// Rows of the run, counted from its first, before the texture row reaches texel end
// (exclusive): a ceiling divide from the run's first texture row. The walk goes down the
// column and does not wrap, so the gap is positive and its rows are linear in it.
inline int32_t rowsFromStart(int32_t end, uint32_t texRow, uint32_t step)
{
    const int64_t gap = (static_cast<int64_t>(end) << 16) - static_cast<int32_t>(texRow);
    // A 32-bit divide where the gap allows it, which is always the case but for texture rows
    // far outside the column: it is quicker than the 64-bit one.
    if (gap <= UINT32_MAX) {
        const uint32_t g = static_cast<uint32_t>(gap);
        return static_cast<int32_t>(g / step + (g % step != 0 ? 1 : 0));
    }
    const int64_t rows = (gap + step - 1) / step;
    return rows < INT32_MAX ? static_cast<int32_t>(rows) : INT32_MAX;
}

// A face nearer than twice its texture's height draws each texel over one row or more. The
// column is taken as alternating runs of see-through and coloured texels, the rows of each run
// found by one divide. A mirror is see-through but for its frame, a grille in long stripes, so
// this costs a few divides per column instead of a test at every row. A texel step below one
// means the texel after a run is the next one, so the walk from run to run needs no divide,
// and each divide counts from the column's first row: the divides do not wait on each other,
// and a walk may start at any row. A larger step may skip texels, so the next run starts at the
// texel of the run's next row.
template <bool kClamp, typename Take>
void rowRunsByTexelRuns(const ColumnRun& run, int32_t from, int32_t to, Take take)
{
    const uint8_t* const source = run.source;
    const int32_t lastTexel = run.lastTexel;
    const uint32_t step = run.step;
    const int32_t end = to + 1;
    // The texel of the last row: runs are looked for no farther, and the last one takes
    // every row left without a divide (rows clamped to the last texel stay in it).
    const int32_t lastReached = texelOf<kClamp>(run.texRow + static_cast<uint32_t>(to) * step, lastTexel);
    int32_t v = texelOf<kClamp>(run.texRow + static_cast<uint32_t>(from) * step, lastTexel);
    int32_t done = from;
    for (;;) {
        const bool clear = source[v] == 0;
        int32_t runEnd = v;
        if (run.runEnds != nullptr) {
            runEnd = std::min<int32_t>(run.runEnds[v], lastReached);
        } else {
            while (runEnd < lastReached && (source[runEnd + 1] == 0) == clear) {
                ++runEnd;
            }
        }
        int32_t next = end;
        if (runEnd < lastReached) {
            next = std::clamp(rowsFromStart(runEnd + 1, run.texRow, step), done + 1, end);
        }
        take(done, next - 1, clear);
        done = next;
        if (done >= end) {
            break;
        }
        // The next row's texel is runEnd + 1 below a step of one; below two it may be runEnd + 2,
        // which is the same run unless the run at runEnd + 1 is a single texel.
        const bool nextIsKnown =
            step < 0x10000 || (run.runEnds != nullptr && run.runEnds[runEnd + 1] > runEnd + 1);
        v = nextIsKnown ? runEnd + 1
                        : texelOf<kClamp>(run.texRow + static_cast<uint32_t>(done) * step, lastTexel);
    }
}

// Face rows from .. to of the run as runs of rows of clear and of coloured texels, given in
// order to take(first, last, clear); two runs in a row may be of the same kind.
template <bool kClamp, typename Take>
void forEachRowRun(const ColumnRun& run, int32_t from, int32_t to, Take take)
{
    // Under two texels a row, and the texture walk does not wrap in 32 bits, so its rows are
    // linear.
    const int64_t walkEnd = static_cast<int64_t>(static_cast<int32_t>(run.texRow)) +
                            static_cast<int64_t>(run.count) * static_cast<int32_t>(run.step);
    if (static_cast<int32_t>(run.step) >= 0 && run.step < 0x20000 && walkEnd <= INT32_MAX) {
        rowRunsByTexelRuns<kClamp>(run, from, to, take);
    } else {
        rowRunsOneByOne<kClamp>(run, from, to, take);
    }
}

// The coloured rows that are open are drawn, and closed: each open span within the face is
// walked run by run, and what of it stays open goes to the spare list.
template <bool kClamp>
void drawColouredOpenRows(const ColumnRun& run, int32_t firstRow, int32_t stride)
{
    OpenRows& left = *spareOpenRows;
    left.count = 0;
    const int32_t lastRow = firstRow + run.count - 1;
    for (int i = 0; i < openRows->count; ++i) {
        const RowSpan open = openRows->spans[i];
        if (open.last < firstRow || open.first > lastRow) {
            addRows(left, open.first, open.last);
            continue;
        }
        if (open.first < firstRow) {
            addRows(left, open.first, firstRow - 1);
        }
        forEachRowRun<kClamp>(run, std::max<int32_t>(open.first, firstRow) - firstRow,
                              std::min<int32_t>(open.last, lastRow) - firstRow,
                              [&](int32_t first, int32_t last, bool clear) {
                                  if (clear) {
                                      addRows(left, firstRow + first, firstRow + last);
                                  } else {
                                      solidRows<kClamp>(run, first, last - first + 1, stride);
                                  }
                              });
        if (open.last > lastRow) {
            addRows(left, lastRow + 1, open.last);
        }
    }
    swapOpenRows();
}

// Whether a run inside its column reads clear texels only, a mirror's glass most often: the
// walk is monotonic, so the texels between those of its ends are all it can read.
inline bool allClear(const ColumnRun& run)
{
    const int32_t first = texelOf<false>(run.texRow, run.lastTexel);
    const int32_t last =
        texelOf<false>(run.texRow + static_cast<uint32_t>(run.count - 1) * run.step, run.lastTexel);
    return run.runEnds != nullptr && run.source[first] == 0 && run.runEnds[first] >= last;
}

// A see-through face: its coloured rows drawn, into every row or (kOpen) into the open ones,
// which they close.
template <bool kClamp, bool kOpen>
void drawColoured(const ColumnRun& run, int32_t firstRow)
{
    if (!kClamp && allClear(run)) {
        return;
    }
    const int32_t stride = drawTarget.stride;
#if defined(__x86_64__)
    if (wide(run, stride)) {
        if (activeKernel == Kernel::Avx512) {
            wideColouredAvx512<kClamp, kOpen>(run, firstRow);
        } else {
            wideColouredAvx2<kClamp, kOpen>(run, firstRow);
        }
        return;
    }
#endif
    if (kOpen) {
        drawColouredOpenRows<kClamp>(run, firstRow, stride);
        return;
    }
    forEachRowRun<kClamp>(run, 0, run.count - 1, [&](int32_t first, int32_t last, bool clear) {
        if (!clear) {
            solidRows<kClamp>(run, first, last - first + 1, stride);
        }
    });
}

// A solid face: every row of the slice, or (kOpen) the open ones.
template <bool kClamp, bool kOpen>
void solidColumn(const ColumnRun& run, int32_t firstRow)
{
    const int32_t stride = drawTarget.stride;
    forEachRowPiece<kOpen>(firstRow, firstRow + run.count - 1, [&](int32_t from, int32_t to) {
        solidRows<kClamp>(run, from - firstRow, to - from + 1, stride);
    });
}

template <bool kOpen>
void wallColumn(WallSlice& slice)
{
    const int32_t count = clipRows(slice);
    if (count <= 0) {
        return;
    }
    const ColumnRun run = runOf(slice, count);
    if (insideColumn(run)) {
        solidColumn<false, kOpen>(run, slice.topRow);
    } else {
        solidColumn<true, kOpen>(run, slice.topRow);
    }
}

template <bool kOpen>
void maskedColumn(WallSlice& slice)
{
    const int32_t count = clipRows(slice);
    if (count <= 0) {
        return;
    }
    const ColumnRun run = runOf(slice, count);
    if (insideColumn(run)) {
        drawColoured<false, kOpen>(run, slice.topRow);
    } else {
        drawColoured<true, kOpen>(run, slice.topRow);
    }
}

}   // namespace

void drawWallColumn(WallSlice& slice)
{
    wallColumn<false>(slice);
}

void drawMaskedColumn(WallSlice& slice)
{
    maskedColumn<false>(slice);
}

void drawWallColumnOpen(WallSlice& slice)
{
    wallColumn<true>(slice);
}

void drawMaskedColumnOpen(WallSlice& slice)
{
    maskedColumn<true>(slice);
}
