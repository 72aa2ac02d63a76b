/*
 * Tests how textures are cut from bitmaps and how a whole table of them is read from a text list.
 * A texture takes the top left corner of its bitmap and stores it column by column, then derives
 * from those texels the span of columns holding colour 0 and the end of each vertical run. The
 * table tests write bitmap files to a temporary directory, name them in a list and build a
 * ResourceTable from it. Texture 7 is special: its data is doubled for scrolling and published
 * through scrollTexture and scrollBase, which the table clears when destroyed.
 */
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "resources/bitmap.h"
#include "tests/common/bitmaps.h"
#include "tests/common/files.h"
#include "tests/common/program.h"

using namespace kit;

namespace {

class ResourceTest : public ProgramTest {
protected:
    TempDir dir;
};

// Replaces the body with an exact copy of the bytes. The size in the header is not checked against
// it, which lets a test give a bitmap fewer rows than it claims.
void setBody(Bitmap& b, uint16_t w, uint16_t h, const Bytes& body)
{
    b.header.w = w;
    b.header.h = h;
    b.body.release();
    b.body.data = new uint8_t[body.size()];
    std::memcpy(b.body.data, body.data(), body.size());
    b.body.length = static_cast<uint32_t>(body.size());
}

TEST(TextureSpan, FromTheColumnsHoldingColourZero)
{
    struct Case {
        // The span is a 16-bit fraction of the texture's width, so each of the 64 columns covers
        // 0x400. Columns 16 to 31 give 16 * 0x400 = 0x4000 up to 32 * 0x400 - 1 = 0x7FFF.
        std::set<int> zeroColumns;
        uint16_t start;
        uint16_t end;
    };
    // clang-format off
    const Case cases[] = {
        {{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}, 0x4000, 0x7FFF},
        {{63}, 0xFC00, 0xFFFF},
        {{0, 63}, 0, 0xFFFF},
        {{}, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        Bitmap b;
        // One zero texel per listed column, on a row that differs from column to column.
        setBody(b, 64, 64, pixels(64, 64, [&](int x, int y) {
                    // A single zero texel is enough to count its column, in whatever row it lies.
                    return static_cast<uint8_t>(c.zeroColumns.count(x) != 0 && y == x % 64 ? 0 : 9);
                }));
        const Texture t(64, 64, b, 0);
        // There is one span, from the first such column to the last: columns 0 and 63 give the
        // full width although those between hold no zero. With none, both ends are 0.
        EXPECT_EQ(t.spanStart, c.start);
        EXPECT_EQ(t.spanEnd, c.end);
    }
}

TEST(TextureCut, ColumnsOfTheTopLeftCorner)
{
    Bitmap b;
    const auto pixel = [](int x, int y) { return static_cast<uint8_t>(1 + x + 13 * y); };
    setBody(b, 320, 200, pixels(320, 200, pixel));
    const Texture t(32, 16, b, 0x1234);
    EXPECT_EQ(t.size, 512);
    EXPECT_EQ(t.columns, 32);
    EXPECT_EQ(t.rows, 16);
    EXPECT_EQ(t.tag, 0x1234);
    for (int u = 0; u < 32; ++u) {
        for (int v = 0; v < 16; ++v) {
            // Column u starts at u * rows. Texel (2, 3) lies at 2 * 16 + 3 = 35 and has the value
            // 1 + 2 + 39 = 42.
            ASSERT_EQ(t.data[u * 16 + v], pixel(u, v)) << u << "," << v;
        }
    }
}

TEST(TextureCut, BitmapShorterThanItsHeaderReadsAsColourZero)
{
    Bitmap b;
    setBody(b, 4, 4, {1, 2, 3, 4, 5, 6, 7, 8});   // two of the four rows
    const Texture t(4, 4, b, 0);
    // Column 0 takes 1 and 5 from the two rows present and zeros for the other two.
    EXPECT_EQ(Bytes(t.data, t.data + t.size), (Bytes{1, 5, 0, 0, 2, 6, 0, 0, 3, 7, 0, 0, 4, 8, 0, 0}));
    // The filled-in zeros count as colour 0, so every column belongs to the span.
    EXPECT_EQ(t.spanStart, 0);
    EXPECT_EQ(t.spanEnd, 0xFFFF);
}

TEST(TextureRuns, EachTexelKnowsTheLastRowOfItsRunOfClearOrColouredTexels)
{
    struct Case {
        Bytes column;
        // For each texel, the row, counted from 0, where its run ends. In the first case rows 0
        // and 1 are clear and end at 1, rows 2 to 4 are coloured and end at 4, and row 5 is a run
        // by itself.
        std::vector<uint16_t> ends;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 5, 5, 5, 0}, {1, 1, 4, 4, 4, 5}},
        {{7, 8, 9, 1, 2, 3}, {5, 5, 5, 5, 5, 5}},   // colours differ, all coloured
        {{0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}},
        {{3, 0, 3, 0, 3, 0}, {0, 1, 2, 3, 4, 5}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // One column a case, the bitmap one pixel wide.
        Bitmap b;
        setBody(b, 1, 6, c.column);
        const Texture t(1, 6, b, 0);
        EXPECT_EQ(t.runEnds, c.ends);
    }
}

TEST_F(ResourceTest, BuildsTheTableAndDoublesTexture7)
{
    // Both forms, stored and packed bodies, numbers in decimal, octal and hexadecimal.
    const auto texel = [](int r) {
        // Values stay between 1 and 250, and r * 31 gives each of the nine textures its own start,
        // so swapped textures would be noticed.
        return [r](int x, int y) { return static_cast<uint8_t>(1 + (r * 31 + x * 5 + y) % 250); };
    };
    std::ostringstream list;
    list << "  9\n";
    for (int r = 0; r < 9; ++r) {
        const tools::BitmapForm form = r % 2 == 0 ? tools::BitmapForm::Ilbm : tools::BitmapForm::Pbm;
        // Texture 7 gets another height than the rest, so its size of 2048 differs from their
        // 4096.
        const uint16_t h = r == 7 ? 32 : 64;
        const Bytes raw = pixels(64, h, texel(r));
        const std::string name =
            dir.write("t" + std::to_string(r) + ".lbm",
                      r % 3 == 0 ? packedBitmap(form, 64, h, raw) : storedBitmap(form, 64, h, raw));
        // 0100 is octal and 0x40 hexadecimal for the same 64; read as decimal, the first would be
        // 100 columns.
        const char* columns = r == 1 ? "0100" : r == 2 ? "0x40" : "64";
        list << columns << "\t" << h << " " << r + 100 << "\n" << name << "\n";
    }
    list << "trailing tokens are not read";
    std::istringstream in(list.str());

    testing::internal::CaptureStdout();
    auto table = std::make_unique<ResourceTable>(in);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n");

    ASSERT_EQ(table->count, 9);
    for (int r = 0; r < 9; ++r) {
        const Texture& t = *table->res[r];
        SCOPED_TRACE(r);
        EXPECT_EQ(t.columns, 64);
        EXPECT_EQ(t.tag, r + 100);
        EXPECT_EQ(t.size, t.columns * t.rows);
        for (int u = 0; u < 64; ++u) {
            for (int v = 0; v < t.rows; ++v) {
                ASSERT_EQ(t.data[u * t.rows + v], texel(r)(u, v)) << u << "," << v;
            }
        }
    }
    Texture* banner = table->res[7];
    EXPECT_EQ(scrollTexture, banner);
    EXPECT_EQ(scrollBase, banner->data);
    // The size remains that of one copy, though the buffer holds two. A window of this many bytes
    // can therefore start at any column and still read a whole texture, wrapped around.
    EXPECT_EQ(banner->size, 64 * 32);
    EXPECT_EQ(std::memcmp(scrollBase, scrollBase + banner->size, banner->size), 0);
    // Its data moves through the doubled buffer, so no run ends hold for it.
    EXPECT_TRUE(banner->runEnds.empty());
    EXPECT_EQ(table->res[6]->runEnds.size(), table->res[6]->size);

    // Destroyed while the frame loop has it scrolled: the whole doubled buffer is still freed.
    banner->data = scrollBase + banner->size - banner->rows;
    // The data pointer now stands at the last column of the first copy, 2016 bytes in. That is not
    // an address new[] returned, so the buffer has to be freed through its start.
    table.reset();
    EXPECT_EQ(scrollTexture, nullptr);
    EXPECT_EQ(scrollBase, nullptr);
}

TEST_F(ResourceTest, FileNameOf69CharactersIsAccepted)
{
    const std::string stored = dir.write("w.lbm", storedBitmap(tools::BitmapForm::Pbm, 8, 8, Bytes(64, 3)));
    // The 1 and the 4 stand for the slash and the extension. The directory's path may have at most
    // 64 characters, or the unsigned subtraction would wrap.
    const std::string name = dir.path() + "/" + std::string(69 - dir.path().size() - 1 - 4, 'n') + ".lbm";
    ASSERT_EQ(name.size(), 69u);
    std::filesystem::copy_file(stored, name);
    std::ostringstream list;
    // Eight is the smallest count that includes a texture 7.
    list << 8;
    for (int r = 0; r < 8; ++r) {
        // Entries are separated by blanks alone here; line ends are not needed.
        list << " 8 8 0 " << (r == 3 ? name : stored);
    }
    std::istringstream in(list.str());
    testing::internal::CaptureStdout();
    const ResourceTable table(in);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(table.count, 8);
}

// The largest count a face's 7-bit texture number can reach is still loaded whole.
TEST_F(ResourceTest, AHundredAndTwentyEightTexturesLoad)
{
    const std::string stored = dir.write("w.lbm", storedBitmap(tools::BitmapForm::Pbm, 8, 8, Bytes(64, 3)));
    std::ostringstream list;
    list << 128;
    for (int r = 0; r < 128; ++r) {
        list << " 8 8 " << r << " " << stored;
    }
    std::istringstream in(list.str());
    testing::internal::CaptureStdout();
    const ResourceTable table(in);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(table.count, 128);
    // Each tag equals its index, so this shows that the last entry was read from its own place in
    // the list.
    EXPECT_EQ(table.res[127]->tag, 127);
}

TEST_F(ResourceTest, TextureOfZeroRowsStopsOnAssertion)
{
    const std::string name =
        dir.write("w.lbm", storedBitmap(tools::BitmapForm::Ilbm, 64, 64, Bytes(4096, 1)));
    // One entry of 64 columns and 0 rows, although eight are promised: the program has to stop at
    // this one.
    std::istringstream in("8 64 0 0 " + name);
    const Exit e = catchExit([&] { ResourceTable table(in); });
    EXPECT_EQ(e.status, 3);
    EXPECT_TRUE(e.abnormal);
    EXPECT_EQ(e.stderrText, "Assertion failed: s, file resource, line 15\n");
}

}   // namespace
