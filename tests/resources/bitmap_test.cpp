/*
 * Tests the bitmap code from packed bytes to the screen: decoding ByteRun1, unpacking a bitmap's
 * body, loading a bitmap file, setting the palette and drawing the picture. Most tests build their
 * records in memory, fill putting bytes into a chunk and contents reading them back; one writes a
 * real file to the temporary directory and loads it. The tests on BitmapTest look at the result in
 * the fixture's machine, through its palette registers and video memory. Loading leaves the body
 * packed, so unpackBody has to run before the pixels can be compared.
 */
#include "resources/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/common/bitmaps.h"
#include "tests/common/files.h"
#include "tests/common/program.h"

using namespace kit;

namespace {

class BitmapTest : public ProgramTest {
protected:
    TempDir dir;
};

// A chunk holding exactly these bytes, so a read past them is caught by the sanitizer.
void fill(Chunk& c, const Bytes& bytes)
{
    // PaletteFormats fills the same chunk twice, so the earlier buffer is given up before the
    // pointer is overwritten.
    c.release();
    // Empty input still gets a buffer of one byte, while length stays 0.
    c.data = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    std::copy(bytes.begin(), bytes.end(), c.data);
    c.length = static_cast<uint32_t>(bytes.size());
}

Bytes contents(const Chunk& c)
{
    return Bytes(c.data, c.data + c.length);
}

TEST(ByteRun1, Decoding)
{
    struct Case {
        const char* what;
        Bytes in;
        // Number of bytes asked of the decoder; out is this long in every case, whether the input
        // runs short or over.
        uint16_t size;
        Bytes out;
    };
    // clang-format off
    const Case cases[] = {
        {"literal and run", {0x02, 0x61, 0x62, 0x63, 0xFE, 0x7A}, 6,
         {0x61, 0x62, 0x63, 0x7A, 0x7A, 0x7A}},
        {"0x80 is a no-op", {0x02, 0x61, 0x62, 0x63, 0x80, 0xFE, 0x7A}, 6,
         {0x61, 0x62, 0x63, 0x7A, 0x7A, 0x7A}},
        {"run stops at the end of the output", {0x00, 0x61, 0x81, 0x7A}, 4,
         {0x61, 0x7A, 0x7A, 0x7A}},
        {"literal stops at the end of the output", {0x05, 1, 2, 3, 4, 5, 6}, 3, {1, 2, 3}},
        {"input that ends early leaves zeros", {0x00, 0x61}, 4, {0x61, 0, 0, 0}},
        {"literal cut off by the input", {0x05, 0x61, 0x62}, 5, {0x61, 0x62, 0, 0, 0}},
        {"run without its byte", {0x01, 0x61, 0x62, 0xFE}, 4, {0x61, 0x62, 0, 0}},
        {"empty input", {}, 3, {0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chunk chunk;
        fill(chunk, c.in);
        // Input that is cut off or empty still counts as success, and only the zeros in the output
        // show it. A control byte of 0x02 copies the next 3 bytes; 0xFE repeats the next byte 257
        // - 254 = 3 times. 0x81 asks for 128 copies, of which the 3 that fit are kept.
        EXPECT_TRUE(unpackByteRun1(chunk, 1, c.size));
        EXPECT_EQ(contents(chunk), c.out);
    }
}

TEST(ByteRun1, ChunkOver65535BytesIsRefused)
{
    Chunk chunk;
    // Cut to 16 bits, 70000 would pass for 4464, so the refusal has to look at the full length.
    // The chunk must keep both its buffer and its length.
    fill(chunk, Bytes(70000, 0x7F));
    const uint8_t* before = chunk.data;
    EXPECT_FALSE(unpackByteRun1(chunk, 1, 100));
    EXPECT_EQ(chunk.data, before);
    EXPECT_EQ(chunk.length, 70000u);
}

TEST(UnpackBody, StoredBodiesAreUsedAsTheyAre)
{
    for (uint16_t compression : {0, 2}) {
        SCOPED_TRACE(compression);
        Bitmap b;
        b.header.w = 2;
        b.header.h = 2;
        b.header.compression = compression;
        // Decoded by mistake, 0xFE 1 would become three bytes of 1, so the comparison of contents
        // would notice it.
        fill(b.body, {0xFE, 1, 2, 3});
        const uint8_t* before = b.body.data;
        EXPECT_TRUE(unpackBody(b));
        EXPECT_EQ(b.body.data, before);
        EXPECT_EQ(contents(b.body), (Bytes{0xFE, 1, 2, 3}));
        // Compression 2 is also set to 0, so afterwards the header describes the body as stored.
        EXPECT_EQ(b.header.compression, 0);
    }
}

TEST(UnpackBody, UnpacksOnce)
{
    Bitmap b;
    b.header.w = 4;
    b.header.h = 1;
    b.header.compression = 1;
    // 0xFD is a run of 257 - 253 = 4, which fills the 4 x 1 picture.
    fill(b.body, {0xFD, 0x02});
    EXPECT_TRUE(unpackBody(b));
    EXPECT_EQ(b.header.compression, 0);
    const uint8_t* once = b.body.data;
    // Decoding again would give 2 2 2 0: a literal of three bytes, then a zero for the missing
    // fourth.
    EXPECT_TRUE(unpackBody(b));   // 0x02 0x02 ... would decode again as a literal
    EXPECT_EQ(b.body.data, once);
    EXPECT_EQ(contents(b.body), (Bytes{2, 2, 2, 2}));
}

TEST_F(BitmapTest, LoadsCompressedTextureAndSkipsOtherChunks)
{
    // Each row is one run of 64 of the row's number.
    Bytes packed;
    for (int y = 0; y < 64; ++y) {
        // 0xC1 is 193, and 257 - 193 gives a run of 64, one full row. The 128 packed bytes thus
        // stand for 4096 pixels.
        packed.push_back(0xC1);
        packed.push_back(static_cast<uint8_t>(y));
    }
    Bytes header = bmhdBytes(64, 64, 1);
    // Bytes 4 and 5 hold x and bytes 6 and 7 hold y, high byte first, so 0xFFFD must be read as a
    // signed value.
    header[4] = 0xFF;   // x = -3 and y = 2 are kept though unused
    header[5] = 0xFD;
    header[7] = 0x02;
    Bytes firstCmap(768, 0x11);
    Bytes cmap(768, 0x40);
    const std::string name = dir.write("tex.lbm", iffFile("ILBM", {{"ANNO", {1, 2, 3}},
                                                                   {"BMHD", header},
                                                                   {"CMAP", firstCmap},
                                                                   {"DPPS", {4}},
                                                                   {"CMAP", cmap},
                                                                   {"BODY", packed},
                                                                   {"TINY", {5, 6}}}));
    Bitmap b;
    loadBitmap(b, name.c_str());
    EXPECT_EQ(b.form, kIdIlbm);
    EXPECT_EQ(b.header.w, 64);
    EXPECT_EQ(b.header.h, 64);
    EXPECT_EQ(b.header.x, -3);
    EXPECT_EQ(b.header.y, 2);
    EXPECT_EQ(b.header.nPlanes, 8);
    EXPECT_EQ(b.header.compression, 1);
    EXPECT_EQ(b.header.xAspect, 1);
    EXPECT_EQ(b.header.pageWidth, 64);
    EXPECT_EQ(b.header.pageHeight, 64);
    EXPECT_EQ(b.cmap.id, kIdCmap);
    EXPECT_EQ(contents(b.cmap), cmap);   // the later CMAP replaces the earlier
    // Still the packed length: the load neither decodes the body nor clears the compression field.
    EXPECT_EQ(b.body.length, packed.size());

    ASSERT_TRUE(unpackBody(b));
    ASSERT_EQ(b.body.length, 4096u);
    EXPECT_EQ(contents(b.body), pixels(64, 64, [](int, int y) { return static_cast<uint8_t>(y); }));
}

TEST_F(BitmapTest, PaletteFormats)
{
    Bytes first(768);
    Bytes second(768);
    for (size_t i = 0; i < first.size(); ++i) {
        // The cast wraps, so the values fall from 255 to 0 three times over the 768 bytes.
        first[i] = static_cast<uint8_t>(255 - i);
        second[i] = static_cast<uint8_t>(i * 5);
    }
    Chunk cmap;
    fill(cmap, first);
    ASSERT_TRUE(uploadPalette(cmap, 1));
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            // The registers hold 6 bits per colour, so 255 is stored as 63.
            ASSERT_EQ(machine.dac()[i][c], first[i * 3 + c] >> 2) << i << " " << c;
        }
    }
    uint8_t before[256][3];
    std::memcpy(before, machine.dac(), sizeof before);
    fill(cmap, second);
    // Formats other than 1 are refused without touching a register; the second palette differs
    // from the first, so a write before the refusal would show.
    EXPECT_FALSE(uploadPalette(cmap, 0));
    EXPECT_FALSE(uploadPalette(cmap, 2));
    EXPECT_EQ(std::memcmp(before, machine.dac(), sizeof before), 0);
}

TEST_F(BitmapTest, CmapOfAnyLengthGivesExactly256Entries)
{
    Chunk full;
    fill(full, Bytes(768, 0xFF));
    Chunk shortCmap;
    // Four bytes make one whole entry and the red of the next.
    fill(shortCmap, {0x80, 0x40, 0x20, 0x10});
    const Chunk missing;

    // Fills all registers with 63 first, so the zeros expected below must come from the short
    // upload and cannot be left from earlier.
    ASSERT_TRUE(uploadPalette(full, 1));
    ASSERT_TRUE(uploadPalette(shortCmap, 1));
    EXPECT_EQ(machine.dac()[0][0], 0x20);
    EXPECT_EQ(machine.dac()[0][1], 0x10);
    EXPECT_EQ(machine.dac()[0][2], 0x08);
    EXPECT_EQ(machine.dac()[1][0], 0x04);
    EXPECT_EQ(machine.dac()[1][1], 0);
    EXPECT_EQ(machine.dac()[255][2], 0);

    Bytes longer(800, 0x10);
    // Index 767 is 255 * 3 + 2, the blue of the last entry and the last byte that counts.
    longer[767] = 0x80;
    Chunk longCmap;
    fill(longCmap, longer);
    ASSERT_TRUE(uploadPalette(longCmap, 1));   // only the first 256 triples count
    EXPECT_EQ(machine.dac()[255][2], 0x20);

    ASSERT_TRUE(uploadPalette(full, 1));
    ASSERT_TRUE(uploadPalette(missing, 1));
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(machine.dac()[i][0] | machine.dac()[i][1] | machine.dac()[i][2], 0) << i;
    }
}

// Pixel values that never repeat along a row and are never 0.
uint8_t picture(int x, int y)
{
    // Values run from 1 to 255, so 0 on the screen means nothing was drawn there. Each row is
    // shifted by 3, which makes neighbouring rows differ in every column.
    return static_cast<uint8_t>(1 + (x + 3 * y) % 255);
}

TEST_F(BitmapTest, ShowBitmapPlacesAndClipsThePicture)
{
    struct Case {
        uint16_t w;
        uint16_t h;
        int bodyRows;   // fewer than h: a record that did not come through loadBitmap
    };
    // clang-format off
    const Case cases[] = {{320, 200, 200}, {160, 100, 100}, {400, 250, 250}, {400, 150, 150},
                          {100, 250, 250}, {64, 64, 40}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Bitmap b;
        b.header.w = c.w;
        b.header.h = c.h;
        // Stored pictures of more than 65535 bytes cannot come from a file; these are built here.
        fill(b.body, pixels(c.w, c.bodyRows, picture));
        fill(b.cmap, Bytes(768, 0x80));
        // The cases share one machine, so a small picture after a large one also shows that old
        // pixels are gone: after 320x200, the 160x100 picture must leave 0 at x = 200.
        ASSERT_TRUE(showBitmap(b));
        EXPECT_TRUE(machine.graphicsMode());
        EXPECT_EQ(machine.dac()[9][2], 0x20);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t expected = x < c.w && y < c.bodyRows ? picture(x, y) : 0;
                ASSERT_EQ(platform::videoLoad(static_cast<uint16_t>(y * 320 + x)), expected) << x << "," << y;
            }
        }
        // The 1536 bytes behind the 64000 visible ones must stay 0. The counter is 32 bits wide
        // because a 16-bit one could not reach 0x10000.
        for (uint32_t o = 320 * 200; o < 0x10000; ++o) {
            ASSERT_EQ(platform::videoLoad(static_cast<uint16_t>(o)), 0) << o;
        }
    }
}

TEST_F(BitmapTest, ShowBitmapFailsWhenTheBodyCannotBeUnpacked)
{
    Bitmap b;
    b.header.w = 10;
    b.header.h = 10;
    b.header.compression = 1;
    fill(b.body, Bytes(70000, 0));
    EXPECT_FALSE(showBitmap(b));
    // The mode is already switched when the failure is reported, so a caller that gets false is
    // left in graphics mode. The header still says packed, in step with the body.
    EXPECT_TRUE(machine.graphicsMode());
    EXPECT_EQ(b.header.compression, 1);
    EXPECT_EQ(platform::videoLoad(0), 0);
}

}   // namespace
