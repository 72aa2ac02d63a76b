// The column tile: what the drawers write into its columns reaches the page as rows, for every
// kernel's way of writing it, whole tiles and the narrow last tile of a plane alike, and nothing
// outside the columns and rows written changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/column.h"
#include "render/kernels.h"
#include "render/tile.h"
#include "tests/render/kernel_cases.h"

namespace {

class TileKernels : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override
    {
        if (!kernelAvailable(GetParam())) {
            GTEST_SKIP() << kit::lacking(GetParam());
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Tile, TileKernels, testing::ValuesIn(kKernels), kit::kernelCaseName);

// A byte that differs from column to column, from row to row and from one filling to the next.
uint8_t patternByte(int32_t column, int32_t row, int32_t seed)
{
    return static_cast<uint8_t>(column * 37 + row * 11 + (row >> 4) * 5 + seed * 101 + 1);
}

void fillTile(int32_t rows, int32_t seed)
{
    for (int32_t c = 0; c < kTileColumns; ++c) {
        targetTile(c);
        for (int32_t r = 0; r < rows; ++r) {
            drawTarget.pixels[r * drawTarget.stride] = patternByte(c, r, seed);
        }
    }
}

TEST_P(TileKernels, EveryColumnAndRowReachesThePageAndNothingElse)
{
    const kit::KernelScope kernel(GetParam());
    constexpr int32_t kPitch = 100;
    constexpr int32_t kMargin = 2 * kPitch;
    constexpr uint8_t kUntouched = 0xEE;
    // Rows below, at and around the block sizes, and those of the tallest windows.
    const int32_t rowCases[] = {
        6, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 200, 240, 300, kMaxScreenRows};
    int32_t seed = 0;
    for (const int32_t rows : rowCases) {
        for (int32_t columns = 1; columns <= kTileColumns; ++columns) {
            SCOPED_TRACE(testing::Message() << rows << " rows, " << columns << " columns");
            ++seed;
            fillTile(rows, seed);
            std::vector<uint8_t> page(static_cast<size_t>(kMargin + rows * kPitch + kMargin), kUntouched);
            uint8_t* const screen = page.data() + kMargin + 3;
            storeTile(screen, kPitch, columns, rows);
            int wrong = 0;
            for (size_t i = 0; i < page.size() && wrong < 5; ++i) {
                const auto offset = static_cast<int32_t>(i) - kMargin - 3;
                const int32_t row = offset >= 0 ? offset / kPitch : -1;
                const int32_t column = offset >= 0 ? offset % kPitch : -1;
                const bool inside = row >= 0 && row < rows && column < columns;
                const uint8_t expected = inside ? patternByte(column, row, seed) : kUntouched;
                if (page[i] != expected) {
                    ++wrong;
                    ADD_FAILURE() << "row " << row << " column " << column << ": " << int{page[i]} << " not "
                                  << int{expected};
                }
            }
        }
    }
}

TEST(Tile, ALoadedColumnGoesBackUnchanged)
{
    constexpr int32_t kPitch = 80;
    constexpr int32_t kRows = 200;
    std::vector<uint8_t> page(static_cast<size_t>(kRows * kPitch));
    for (size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    const std::vector<uint8_t> before = page;
    fillTile(kRows, 9);
    for (int32_t c = 0; c < kTileColumns; ++c) {
        loadTileColumn(c, page.data(), kPitch, kRows);
    }
    storeTile(page.data(), kPitch, kTileColumns, kRows);
    EXPECT_EQ(page, before);
}

}   // namespace
