#include "host/shared/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using host::Area;
using host::ScaleMode;

// The modes' sizes and the windows a user meets: the default, the one the old scaling showed
// rows of two sizes in, a full-HD full screen, and a window made small by hand.
struct Size {
    int w;
    int h;
};
constexpr Size kModes[] = {{256, 240}, {256, 256}, {320, 200}, {320, 240},
                           {360, 270}, {360, 360}, {400, 300}};
constexpr Size kWindows[] = {{960, 720}, {1000, 700}, {1920, 1080}, {1440, 1080}, {700, 1000}, {641, 480}};

platform::Picture noise(int w, int h)
{
    platform::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::mt19937 random(static_cast<uint32_t>(w * 1000 + h));
    for (uint32_t& px : p.rgb) {
        px = random() & 0xFFFFFFu;
    }
    return p;
}

uint32_t at(const platform::Picture& p, int x, int y)
{
    return p.rgb[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

TEST(PictureArea, WhereEachScalingPutsThePicture)
{
    struct Case {
        ScaleMode mode;
        Size picture;
        Size window;
        Area area;
    };
    const Case cases[] = {
        // The 4:3 glass, centred.
        {ScaleMode::Sharp, {400, 300}, {960, 720}, {0, 0, 960, 720}},
        {ScaleMode::Sharp, {320, 200}, {1000, 700}, {33, 0, 933, 700}},
        {ScaleMode::Nearest, {360, 360}, {700, 1000}, {0, 237, 700, 525}},
        // Whole multiples on each axis, the pair whose shape is nearest 4:3, then the largest;
        // centred. 400x300 is 4:3 at 2 x 2.
        {ScaleMode::Integer, {400, 300}, {1000, 700}, {100, 50, 800, 600}},
        // 3 x 3 (16:10) is nearer 4:3 than 2 x 3 (16:15) and 3 x 2 (12:5).
        {ScaleMode::Integer, {320, 200}, {1000, 700}, {20, 50, 960, 600}},
        {ScaleMode::Integer, {320, 200}, {960, 720}, {0, 60, 960, 600}},
        // 4 x 5 (1.28), not 5 x 5 (1.6).
        {ScaleMode::Integer, {320, 200}, {1920, 1080}, {320, 40, 1280, 1000}},
        // 4:3 exactly: 4 x 3 and 5 x 4.
        {ScaleMode::Integer, {360, 360}, {1920, 1080}, {240, 0, 1440, 1080}},
        {ScaleMode::Integer, {256, 240}, {1920, 1080}, {320, 60, 1280, 960}},
        // The width alone limits it: 2 x 2 (1.2) is nearer than 2 x 3 (0.8).
        {ScaleMode::Integer, {320, 200}, {700, 1000}, {30, 300, 640, 400}},
        // Once each way is the only pair.
        {ScaleMode::Integer, {400, 300}, {799, 599}, {199, 149, 400, 300}},
        // Not even once: shown on the glass like the others.
        {ScaleMode::Integer, {400, 300}, {300, 300}, {0, 37, 300, 225}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(host::scaleModeName(c.mode)) + " " + std::to_string(c.picture.w) + "x" +
                     std::to_string(c.picture.h) + " in " + std::to_string(c.window.w) + "x" +
                     std::to_string(c.window.h));
        const Area a = host::pictureArea(c.mode, c.picture.w, c.picture.h, c.window.w, c.window.h);
        EXPECT_EQ(a.x, c.area.x);
        EXPECT_EQ(a.y, c.area.y);
        EXPECT_EQ(a.w, c.area.w);
        EXPECT_EQ(a.h, c.area.h);
    }
}

TEST(Scaler, IntegerGivesEveryPixelExactlyKByK)
{
    host::Scaler scaler;
    std::vector<uint32_t> out;
    for (const Size m : kModes) {
        for (const Size win : kWindows) {
            const Area a = host::pictureArea(ScaleMode::Integer, m.w, m.h, win.w, win.h);
            const int kx = a.w / m.w;
            const int ky = a.h / m.h;
            ASSERT_GE(kx, 1);
            ASSERT_GE(ky, 1);
            ASSERT_EQ(a.w, kx * m.w);
            ASSERT_EQ(a.h, ky * m.h);
            const platform::Picture p = noise(m.w, m.h);
            scaler.scale(p, ScaleMode::Integer, a, out);
            long wrong = 0;
            for (int y = 0; y < a.h; ++y) {
                for (int x = 0; x < a.w; ++x) {
                    wrong +=
                        out[static_cast<size_t>(y) * static_cast<size_t>(a.w) + static_cast<size_t>(x)] !=
                        at(p, x / kx, y / ky);
                }
            }
            EXPECT_EQ(wrong, 0) << m.w << "x" << m.h << " in " << win.w << "x" << win.h;
        }
    }
}

// Along one axis of the sharp scaling: display pixel i covers [i * to / from, (i + 1) * to / from)
// of the window; a window pixel wholly inside it is pure, and the one window pixel an edge falls in
// mixes the two by what it covers of each, so the pitch is the same all across.
TEST(Scaler, SharpTapsGiveEveryPixelTheSameWidthAndOneMixedPixelAtMost)
{
    for (const Size m : kModes) {
        for (const Size win : kWindows) {
            const Area a = host::pictureArea(ScaleMode::Sharp, m.w, m.h, win.w, win.h);
            for (const auto& [from, to] : {std::pair{m.w, a.w}, std::pair{m.h, a.h}}) {
                SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
                const std::vector<host::Scaler::Tap> taps = host::Scaler::taps(ScaleMode::Sharp, from, to);
                ASSERT_EQ(taps.size(), static_cast<size_t>(to));
                std::vector<double> cover(static_cast<size_t>(from), 0.0);
                for (int j = 0; j < to; ++j) {
                    const host::Scaler::Tap t = taps[static_cast<size_t>(j)];
                    // The exact cover: the pixel's left part up to the next display pixel's edge.
                    const double left = static_cast<double>(j) * from / to;
                    const double right = static_cast<double>(j + 1) * from / to;
                    ASSERT_EQ(t.first, static_cast<int>(left));
                    const double edge = t.first + 1;
                    const double share = right <= edge ? 1.0 : (edge - left) / (right - left);
                    EXPECT_NEAR(t.weight / 256.0, share, 0.5 / 256 + 1e-9) << "window pixel " << j;
                    cover[static_cast<size_t>(t.first)] += t.weight / 256.0;
                    if (t.weight < 256) {
                        ASSERT_LT(t.first + 1, from);
                        cover[static_cast<size_t>(t.first) + 1] += 1.0 - t.weight / 256.0;
                    }
                }
                const double pitch = static_cast<double>(to) / from;
                for (int i = 0; i < from; ++i) {
                    // Two edges, each rounded to 1/256 of a window pixel.
                    EXPECT_NEAR(cover[static_cast<size_t>(i)], pitch, 1.0 / 256 + 1e-9)
                        << "display pixel " << i;
                }
            }
        }
    }
}

TEST(Scaler, SharpPicturePixelsArePureOrBetweenTheirNeighbours)
{
    host::Scaler scaler;
    std::vector<uint32_t> out;
    const platform::Picture p = noise(320, 200);
    const Area a = host::pictureArea(ScaleMode::Sharp, p.width, p.height, 1000, 700);
    scaler.scale(p, ScaleMode::Sharp, a, out);
    const auto columns = host::Scaler::taps(ScaleMode::Sharp, p.width, a.w);
    const auto rows = host::Scaler::taps(ScaleMode::Sharp, p.height, a.h);
    long wrong = 0;
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            const auto c = columns[static_cast<size_t>(x)];
            const auto r = rows[static_cast<size_t>(y)];
            const uint32_t got =
                out[static_cast<size_t>(y) * static_cast<size_t>(a.w) + static_cast<size_t>(x)];
            if (c.weight == 256 && r.weight == 256) {
                wrong += got != at(p, c.first, r.first);
                continue;
            }
            const int x1 = c.weight == 256 ? c.first : c.first + 1;
            const int y1 = r.weight == 256 ? r.first : r.first + 1;
            for (const int shift : {0, 8, 16}) {
                int lo = 255;
                int hi = 0;
                for (const uint32_t n :
                     {at(p, c.first, r.first), at(p, x1, r.first), at(p, c.first, y1), at(p, x1, y1)}) {
                    lo = std::min(lo, static_cast<int>((n >> shift) & 0xFF));
                    hi = std::max(hi, static_cast<int>((n >> shift) & 0xFF));
                }
                const int v = static_cast<int>((got >> shift) & 0xFF);
                wrong += v < lo || v > hi;
            }
            wrong += (got >> 24) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Into rows farther apart than the area is wide (a locked texture's pitch), the same pixels row
// by row, and the bytes between the rows untouched.
TEST(Scaler, RowsAPitchApartHoldTheSamePixels)
{
    const platform::Picture p = noise(400, 300);
    for (const ScaleMode mode : {ScaleMode::Sharp, ScaleMode::Integer, ScaleMode::Nearest}) {
        const Area a = host::pictureArea(mode, p.width, p.height, 1000, 700);
        host::Scaler scaler;
        std::vector<uint32_t> packed;
        scaler.scale(p, mode, a, packed);
        const size_t pitch = static_cast<size_t>(a.w) + 7;
        constexpr uint32_t kUntouched = 0xFF00FF00u;
        std::vector<uint32_t> rows(pitch * static_cast<size_t>(a.h), kUntouched);
        host::Scaler(scaler).scale(p, mode, a, rows.data(), pitch);
        long wrong = 0;
        for (size_t y = 0; y < static_cast<size_t>(a.h); ++y) {
            for (size_t x = 0; x < pitch; ++x) {
                const uint32_t want =
                    x < static_cast<size_t>(a.w) ? packed[y * static_cast<size_t>(a.w) + x] : kUntouched;
                wrong += rows[y * pitch + x] != want;
            }
        }
        EXPECT_EQ(wrong, 0) << host::scaleModeName(mode);
    }
}

// A picture that changed in a few rows, scaled again only in the window rows that show them, over
// the window of the picture before: the window then holds what scaling the new picture whole
// gives, in every scaling and at every size, whether the change is at the top, the bottom, one row
// in the middle or a band.
TEST(Scaler, TheRowsShowingAChangeMakeTheWholeNewPicture)
{
    struct Change {
        int top;   // from the picture's top, or from its bottom when negative
        int height;
    };
    constexpr Change kChanges[] = {{0, 1}, {-1, 1}, {-16, 16}, {101, 1}, {37, 40}, {0, 1000}};
    // The default window, one that no mode fills by a whole number, and one a little over twice
    // the smaller modes.
    constexpr Size kSmallWindows[] = {{960, 720}, {1000, 700}, {641, 480}};
    long checked = 0;
    for (const ScaleMode mode : {ScaleMode::Sharp, ScaleMode::Integer, ScaleMode::Nearest}) {
        for (const Size m : kModes) {
            for (const Size win : kSmallWindows) {
                const Area a = host::pictureArea(mode, m.w, m.h, win.w, win.h);
                const platform::Picture before = noise(m.w, m.h);
                host::Scaler scaler;
                std::vector<uint32_t> window;
                scaler.scale(before, mode, a, window);
                for (const Change c : kChanges) {
                    const int top = std::clamp(c.top < 0 ? m.h + c.top : c.top, 0, m.h - 1);
                    const int bottom = std::min(top + c.height, m.h);
                    platform::Picture after = before;
                    for (int y = top; y < bottom; ++y) {
                        // The change at one end of the row alone, so that every row of it must
                        // be found, not just the band's two edges.
                        after.rgb[static_cast<size_t>(y) * static_cast<size_t>(m.w) +
                                  static_cast<size_t>((y % 2) * (m.w - 1))] ^= 0x808080u;
                    }
                    SCOPED_TRACE(std::string(host::scaleModeName(mode)) + " " + std::to_string(m.w) + "x" +
                                 std::to_string(m.h) + " in " + std::to_string(win.w) + "x" +
                                 std::to_string(win.h) + ", rows " + std::to_string(top) + " to " +
                                 std::to_string(bottom));
                    const host::Rows changed = host::changedRows(after, before);
                    ASSERT_EQ(changed, (host::Rows{top, bottom}));
                    const host::Rows rows = scaler.rowsShowing(mode, m.h, a.h, changed);
                    ASSERT_FALSE(rows.empty());
                    std::vector<uint32_t> partly = window;
                    scaler.scale(after, mode, a, partly.data() + static_cast<size_t>(rows.begin) * a.w,
                                 static_cast<size_t>(a.w), rows);
                    std::vector<uint32_t> whole;
                    host::Scaler().scale(after, mode, a, whole);
                    ASSERT_EQ(partly.size(), whole.size());
                    long wrong = 0;
                    for (size_t i = 0; i < whole.size(); ++i) {
                        wrong += partly[i] != whole[i];
                    }
                    EXPECT_EQ(wrong, 0);
                    // And no window row outside them shows a changed row: they are all there are.
                    for (int y = 0; y < a.h; ++y) {
                        if (y >= rows.begin && y < rows.end) {
                            continue;
                        }
                        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(a.w);
                        ASSERT_TRUE(std::equal(window.begin() + static_cast<ptrdiff_t>(at),
                                               window.begin() + static_cast<ptrdiff_t>(at + a.w),
                                               whole.begin() + static_cast<ptrdiff_t>(at)))
                            << "window row " << y << " shows a change but is not among rows " << rows.begin
                            << " to " << rows.end;
                    }
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 3L * 7 * 3 * 6);
}

TEST(Scaler, ChangedRowsOfPicturesTheSameOrOfOtherSizes)
{
    const platform::Picture p = noise(320, 200);
    EXPECT_TRUE(host::changedRows(p, p).empty());
    const platform::Picture q = noise(320, 240);
    EXPECT_EQ(host::changedRows(p, q), (host::Rows{0, 240}));
    EXPECT_EQ(host::changedRows(p, platform::Picture{}), (host::Rows{0, 200}));
}

}   // namespace
