#include "render/drawers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "display/video.h"
#include "raycast/rays.h"
#include "raycast/view.h"
#include "resources/bitmap.h"
#include "resources/resource.h"
#include "tests/render/kernel_cases.h"
#include "tests/render/scene.h"
#include "world/player.h"
#include "world/state.h"

namespace {

// A texture of our own, made from an in-memory bitmap.
class OwnTexture {
public:
    OwnTexture(uint16_t columns, uint16_t rows, const std::function<uint8_t(int u, int v)>& texel)
    {
        bitmap.header.w = columns;
        bitmap.header.h = rows;
        bitmap.body.length = static_cast<uint32_t>(columns) * rows;
        bitmap.body.data = new uint8_t[bitmap.body.length];
        for (int v = 0; v < rows; ++v) {
            for (int u = 0; u < columns; ++u) {
                bitmap.body.data[v * columns + u] = texel(u, v);
            }
        }
        texture = std::make_unique<Texture>(columns, rows, bitmap, 0);
    }

    Bitmap bitmap;
    std::unique_ptr<Texture> texture;
};

// A target column with guard bytes on both sides.
class Column {
public:
    explicit Column(int rows, int stride = 1)
        : bytes(static_cast<size_t>((rows + 2 * kGuard) * stride), kCanary), stride(stride)
    {
        drawTarget = {bytes.data() + kGuard * stride, static_cast<int16_t>(stride)};
    }
    uint8_t operator[](int row) const { return bytes[static_cast<size_t>((row + kGuard) * stride)]; }
    // Every byte outside rows 0 .. rows - 1 of the column (and between strided rows) is untouched.
    bool guardsIntact(int rows) const
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int row = static_cast<int>(i) / stride - kGuard;
            const bool drawable = static_cast<int>(i) % stride == 0 && row >= 0 && row < rows;
            if (!drawable && bytes[i] != kCanary) {
                return false;
            }
        }
        return true;
    }

    static constexpr int kGuard = 8;
    static constexpr uint8_t kCanary = 0xEE;
    std::vector<uint8_t> bytes;
    int stride;
};

WallSlice sliceOf(const Texture& texture, double topEdge, double bottomEdge, uint16_t position = 0)
{
    WallSlice slice(0x01, position);
    slice.texture = &texture;
    slice.topEdge = static_cast<Fixed>(std::lround(topEdge * 65536));
    slice.bottomEdge = static_cast<Fixed>(std::lround(bottomEdge * 65536));
    slice.topRow = static_cast<int16_t>((slice.topEdge + 0xFFFF) >> 16);
    slice.bottomRow = static_cast<int16_t>((slice.bottomEdge - 1) >> 16);
    slice.edgeSpan = slice.bottomEdge - slice.topEdge;
    return slice;
}

// The scene's window is 200 rows tall and its eye at 0x8000.
class DrawersTest : public testing::Test {
protected:
    scene::Scene s{320, 200};
    // Texel (u, v) = v + 1: a pixel tells the texture row; and u + 1 for the column.
    OwnTexture rowsTexture{64, 64, [](int, int v) { return static_cast<uint8_t>(v + 1); }};
    OwnTexture columnsTexture{64, 64, [](int u, int) { return static_cast<uint8_t>(u + 1); }};
};

TEST_F(DrawersTest, WorkedExampleStepsTheTextureDownTheFace)
{
    Column column(200);
    WallSlice slice = sliceOf(*rowsTexture.texture, 60.0, 140.0);
    ASSERT_EQ(slice.topRow, 60);
    ASSERT_EQ(slice.bottomRow, 139);
    drawWallColumn(slice);
    EXPECT_EQ(column[60], 1);     // texel 0
    EXPECT_EQ(column[61], 1);     // 0.8
    EXPECT_EQ(column[62], 2);     // 1.6
    EXPECT_EQ(column[139], 64);   // 63.2
    EXPECT_EQ(column[59], Column::kCanary);
    EXPECT_EQ(column[140], Column::kCanary);
    EXPECT_TRUE(column.guardsIntact(200));
}

TEST_F(DrawersTest, ClippingToTheWindow)
{
    struct Case {
        double top, bottom;
        int16_t height;
        int firstRow, lastRow;   // rows drawn, -1 for none
    };
    // clang-format off
    const Case cases[] = {
        {200.0, 260.0, 200, -1, -1},     // starts below the window
        {-100.0, 300.0, 200, 0, 199},    // taller than the window
        {0.0, 360.0, 360, 0, 359},       // the tallest mode, drawn completely
        {90.5, 109.5, 200, 91, 109},
    };
    // clang-format on
    for (const Case& c : cases) {
        viewHeight = c.height;
        Column column(c.height);
        WallSlice slice = sliceOf(*rowsTexture.texture, c.top, c.bottom);
        drawWallColumn(slice);
        EXPECT_TRUE(column.guardsIntact(c.height));
        for (int r = 0; r < c.height; ++r) {
            const bool drawn = r >= c.firstRow && r <= c.lastRow;
            if (!drawn) {
                EXPECT_EQ(column[r], Column::kCanary) << r;
                continue;
            }
            // Every drawn row shows the texture row it has unclipped (within a rounding).
            const double texRow = (r - c.top) * 64.0 / (c.bottom - c.top);
            EXPECT_NEAR(column[r] - 1, std::floor(texRow), 1) << c.top << " row " << r;
        }
        if (c.firstRow == 0 && c.top == -100.0) {
            EXPECT_EQ(column[0], 1 + 16);   // 100 clipped rows at 0.16 texture rows each
            EXPECT_EQ(slice.topRow, 0);
            EXPECT_EQ(slice.bottomRow, 199);
        }
    }
}

TEST_F(DrawersTest, TexturePositionPicksTheColumn)
{
    for (const auto& [position, u] : {std::pair{0x0000, 0}, std::pair{0xFFFF, 63}, std::pair{0x8000, 32}}) {
        Column column(200);
        WallSlice slice = sliceOf(*columnsTexture.texture, 60.0, 140.0, static_cast<uint16_t>(position));
        drawWallColumn(slice);
        EXPECT_EQ(column[100], u + 1) << position;
    }
}

TEST_F(DrawersTest, TextureRowsStayInsideTheColumn)
{
    // An eye higher or lower than the slice's edges make out puts the ends of the texture
    // walk outside 0 .. rows; the rows drawn there repeat the first or last texel.
    struct Case {
        int32_t eye;
        int row;
        uint8_t texel;
    };
    const Case cases[] = {{0x7000, 60, 1}, {0x7000, 64, 1}, {0x9000, 139, 64}, {0x9000, 136, 64}};
    for (const Case& c : cases) {
        eyeHeight = c.eye;
        Column column(200);
        WallSlice slice = sliceOf(*rowsTexture.texture, 60.0, 140.0);
        drawWallColumn(slice);
        EXPECT_EQ(column[c.row], c.texel) << c.eye << " row " << c.row;
    }
}

TEST_F(DrawersTest, MaskedColumnKeepsWhatLiesBehindItsZeroTexels)
{
    OwnTexture clear(64, 64, [](int, int) { return uint8_t{0}; });
    OwnTexture opaque(64, 64, [](int u, int v) { return static_cast<uint8_t>(1 + ((u * 3 + v) & 0x7F)); });
    OwnTexture striped(64, 64, [](int, int v) { return static_cast<uint8_t>(v % 2 == 0 ? 0 : 9); });

    Column column(200);
    WallSlice slice = sliceOf(*clear.texture, 20.0, 180.0);
    drawMaskedColumn(slice);
    EXPECT_TRUE(column.guardsIntact(0));   // nothing written at all

    Column masked(200);
    WallSlice a = sliceOf(*opaque.texture, -30.0, 150.5, 0x5000);
    drawMaskedColumn(a);
    Column solid(200);
    WallSlice b = sliceOf(*opaque.texture, -30.0, 150.5, 0x5000);
    drawWallColumn(b);
    EXPECT_EQ(masked.bytes, solid.bytes);

    Column stripes(200);
    WallSlice c = sliceOf(*striped.texture, 36.0, 164.0);   // half a texel a row
    drawMaskedColumn(c);
    EXPECT_EQ(stripes[36], Column::kCanary);
    EXPECT_EQ(stripes[37], Column::kCanary);
    EXPECT_EQ(stripes[38], 9);
    EXPECT_EQ(stripes[39], 9);
    EXPECT_EQ(stripes[40], Column::kCanary);
}

TEST_F(DrawersTest, ScaleZeroDrawsNothing)
{
    Column column(200);
    WallSlice slice(0x01, 0x8000);
    slice.project(0);
    drawWallColumn(slice);
    EXPECT_TRUE(column.guardsIntact(0));
}

TEST_F(DrawersTest, TallSlicesFillTheWindowAndNoMore)
{
    s.setMode(400, 300);
    for (const int32_t eye : {0, 0x2000, 0x8000, 0xFFFF}) {
        eyeHeight = eye;
        lastEyeHeight = eye - 1;
        updateEyeHeight();
        for (Fixed scale = 0x200000; scale <= 0x400000; scale += 0x10001) {
            Column column(300, pitch);
            WallSlice slice(0x01, 0x8000);
            slice.project(scale);
            drawWallColumn(slice);
            ASSERT_TRUE(column.guardsIntact(300)) << scale << " eye " << eye;
            // The face covers the horizon, so the row there is drawn.
            EXPECT_NE(column[150], Column::kCanary) << scale;
        }
    }
}

// The rows of a slice drawn one at a time by the plain arithmetic, texture rows clamped.
std::vector<uint8_t> rowsOneByOne(const WallSlice& slice, bool masked, std::vector<uint8_t> behind)
{
    const Texture& t = *slice.texture;
    const int top = std::max<int>(slice.topRow, 0);
    const int bottom = std::min<int>(slice.bottomRow, viewHeight - 1);
    if (bottom < top) {
        return behind;
    }
    const uint32_t u = (static_cast<uint32_t>(slice.texturePosition) * t.columns) >> 16;
    const Fixed step = fixedDiv(t.rows << 16, slice.bottomEdge - slice.topEdge);
    // The texture walk wraps in 32 bits, as the drawers' does.
    uint32_t texRow = static_cast<uint32_t>(t.rows) * static_cast<uint32_t>(eyeHeight) -
                      static_cast<uint32_t>((viewHeight >> 1) - top) * static_cast<uint32_t>(step);
    for (int r = top; r <= bottom; ++r) {
        const int v = std::clamp(static_cast<int32_t>(texRow) >> 16, 0, t.rows - 1);
        const uint8_t texel = t.data[u * t.rows + v];
        if (!masked || texel != 0) {
            behind[static_cast<size_t>(r)] = texel;
        }
        texRow += static_cast<uint32_t>(step);
    }
    return behind;
}

// Slices of every kind over a window of 200 rows: magnified and minified, partly or wholly
// outside the window, with edges that agree with the eye and edges that do not.
class RandomSlices {
public:
    explicit RandomSlices(unsigned seed) : random(seed) { }

    WallSlice next(const Texture& texture, int run)
    {
        eyeHeight = eye(random);
        double top = edge(random);
        double bottom = run % 3 == 0 ? top + (edge(random) + 400.0) / 300.0 : edge(random);
        if (bottom < top) {
            std::swap(top, bottom);
        }
        if (run % 2 == 1) {
            // Edges that agree with the eye: the walk stays inside the column but for rounding.
            const double height = bottom - top;
            top = 100.0 - height * eyeHeight / 65536.0;
            bottom = top + height;
        }
        return sliceOf(texture, top, bottom, static_cast<uint16_t>(position(random)));
    }

    std::mt19937 random;

private:
    std::uniform_real_distribution<double> edge{-400.0, 500.0};
    std::uniform_int_distribution<int> eye{0, 0xFFFF};
    std::uniform_int_distribution<int> position{0, 0xFFFF};
};

// Runs of clear and coloured texels of every length, different in every column.
uint8_t patchyTexel(int u, int v)
{
    return static_cast<uint8_t>(((v * (u % 7 + 1) / 9) % 3 == 0) ? 0 : 1 + (u + v) % 200);
}

// Each case with every kernel this processor has, from textures shorter and taller than one
// lookup block.
struct DrawerCase {
    Kernel kernel;
    uint16_t textureRows;
    friend void PrintTo(const DrawerCase& c, std::ostream* out)
    {
        *out << kernelName(c.kernel) << " kernel, " << c.textureRows << " texture rows";
    }
};

class DrawerCases : public DrawersTest, public testing::WithParamInterface<DrawerCase> {
protected:
    void SetUp() override
    {
        kernel.emplace(GetParam().kernel);
        if (kernel->skip()) {
            GTEST_SKIP() << kit::lacking(GetParam().kernel);
        }
    }
    std::optional<kit::KernelScope> kernel;
    OwnTexture patchy{64, GetParam().textureRows, patchyTexel};
};

std::vector<DrawerCase> drawerCases()
{
    std::vector<DrawerCase> cases;
    for (const Kernel kernel : kKernels) {
        for (const uint16_t rows : {64, 37, 100, 16, 5}) {
            cases.push_back({kernel, rows});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Drawers, DrawerCases, testing::ValuesIn(drawerCases()),
                         [](const testing::TestParamInfo<DrawerCase>& info) {
                             return std::string(kernelName(info.param.kernel)) + "_" +
                                    std::to_string(info.param.textureRows);
                         });

TEST_P(DrawerCases, EveryRowAsTheArithmeticGivesIt)
{
    RandomSlices slices(5);
    for (int run = 0; run < 2000; ++run) {
        const WallSlice drawn = slices.next(*patchy.texture, run);
        for (const bool masked : {false, true}) {
            Column column(200);
            WallSlice slice = drawn;
            const WallSlice before = slice;
            std::vector<uint8_t> expected(200, Column::kCanary);
            expected = rowsOneByOne(before, masked, expected);
            rowsDrawn = 0;
            if (masked) {
                drawMaskedColumn(slice);
            } else {
                drawWallColumn(slice);
            }
            std::vector<uint8_t> rows(200);
            for (int r = 0; r < 200; ++r) {
                rows[static_cast<size_t>(r)] = column[r];
            }
            ASSERT_EQ(rows, expected) << "run " << run << " masked " << masked << " " << before.topEdge
                                      << " .. " << before.bottomEdge;
            ASSERT_TRUE(column.guardsIntact(200));
            // No texel is the canary, so the rows that differ from it are the rows drawn.
            ASSERT_EQ(rowsDrawn, 200 - std::count(rows.begin(), rows.end(), Column::kCanary))
                << "run " << run;
        }
    }
}

// Draws the slice, solid and see-through, into a column whose open rows are those set in open,
// and checks the rows drawn, the count and the rows left open against the plain arithmetic.
void expectOpenRowsDrawn(const WallSlice& drawn, const std::vector<bool>& open, int run)
{
    OpenRows given;
    for (int r = 0; r < 200; ++r) {
        if (open[static_cast<size_t>(r)] && (r == 0 || !open[static_cast<size_t>(r - 1)])) {
            given.spans[given.count++] = {static_cast<int16_t>(r), static_cast<int16_t>(r)};
        }
        if (open[static_cast<size_t>(r)]) {
            given.spans[given.count - 1].last = static_cast<int16_t>(r);
        }
    }
    for (const bool masked : {false, true}) {
        *openRows = given;
        Column column(200);
        WallSlice slice = drawn;
        const std::vector<uint8_t> all =
            rowsOneByOne(drawn, masked, std::vector<uint8_t>(200, Column::kCanary));
        std::vector<uint8_t> expected(200, Column::kCanary);
        std::vector<bool> left = open;
        for (size_t r = 0; r < 200; ++r) {
            if (open[r]) {
                expected[r] = all[r];
                // A see-through face closes the rows it colours; a solid one is the last drawn.
                left[r] = !masked || all[r] == Column::kCanary;
            }
        }
        rowsDrawn = 0;
        if (masked) {
            drawMaskedColumnOpen(slice);
        } else {
            drawWallColumnOpen(slice);
        }
        std::vector<uint8_t> rows(200);
        std::vector<bool> stillOpen(200, false);
        for (int r = 0; r < 200; ++r) {
            rows[static_cast<size_t>(r)] = column[r];
        }
        for (int i = 0; i < openRows->count; ++i) {
            ASSERT_LE(openRows->spans[i].first, openRows->spans[i].last);
            ASSERT_TRUE(i == 0 || openRows->spans[i - 1].last < openRows->spans[i].first)
                << "spans out of order";
            std::fill(stillOpen.begin() + openRows->spans[i].first,
                      stillOpen.begin() + openRows->spans[i].last + 1, true);
        }
        ASSERT_EQ(rows, expected) << "run " << run << " masked " << masked;
        ASSERT_TRUE(column.guardsIntact(200));
        ASSERT_EQ(rowsDrawn, 200 - std::count(rows.begin(), rows.end(), Column::kCanary)) << "run " << run;
        if (masked) {
            ASSERT_EQ(stillOpen, left) << "run " << run;
        }
    }
}

TEST_P(DrawerCases, OnlyOpenRowsAreDrawnAndColouredTexelsCloseTheirs)
{
    RandomSlices slices(11);
    std::uniform_int_distribution<int> spanLength(1, 40);
    for (int run = 0; run < 2000; ++run) {
        const WallSlice drawn = slices.next(*patchy.texture, run);
        // Open and closed rows in runs of every length; none open at all now and then.
        std::vector<bool> open(200, false);
        for (int r = run % 17 == 0 ? 200 : spanLength(slices.random) - 1; r < 200;) {
            const int last = std::min(199, r + spanLength(slices.random) - 1);
            std::fill(open.begin() + r, open.begin() + last + 1, true);
            r = last + 1 + spanLength(slices.random);
        }
        expectOpenRowsDrawn(drawn, open, run);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The first see-through face of a column is drawn with its own rows open, as the hit handler
// opens them; one open span may also run past the face above or below, or stop short of it.
TEST_P(DrawerCases, OneOpenSpanAboutTheFace)
{
    RandomSlices slices(23);
    for (int run = 0; run < 1000; ++run) {
        const WallSlice drawn = slices.next(*patchy.texture, run);
        const int top = std::max<int>(drawn.topRow, 0);
        const int bottom = std::min<int>(drawn.bottomRow, 199);
        // Rows past the face's first and last: none, above, below, both, and short of it.
        for (const auto& [above, below] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 7}, std::pair{3, 9},
                                           std::pair{-1, 0}, std::pair{0, -1}, std::pair{-2, 6}}) {
            const int first = std::clamp(top - above, 0, 199);
            const int last = std::clamp(bottom + below, 0, 199);
            std::vector<bool> open(200, false);
            if (first <= last) {
                std::fill(open.begin() + first, open.begin() + last + 1, true);
            }
            expectOpenRowsDrawn(drawn, open, run);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

}   // namespace
