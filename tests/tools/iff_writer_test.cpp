/*
 * Tests the packer, the chunk writer and the bitmap encoder by the bytes they produce. Packed data
 * are unpacked with the separate test decoder and compared with the input, with exact bytes
 * demanded only where one packing is clearly best. The container is compared with bytes written
 * out by hand, and whole pictures make a round trip in both forms and both encodings. The small
 * helpers build inputs around the limit of 128 bytes to a run.
 */
#include "tools/iff_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/bitmap_decoder.h"
#include "tools/noise.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes repeat(uint8_t value, size_t n)
{
    // Parentheses matter: with braces this would be a list of two bytes.
    return Bytes(n, value);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// No two neighbours are equal, so there is nothing to replicate and the packer has to fall back on
// literals.
Bytes alternating(size_t n)
{
    Bytes out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<uint8_t>(i % 2 == 0 ? 0xAA : 0x55));
    }
    return out;
}

Bytes runsOfRandomLength()
{
    // A fixed seed, so that a failing input can be produced again.
    tools::Random rng(77);
    Bytes out;
    while (out.size() < 5000) {
        const int n = rng.range(1, 300);
        // With so few values neighbouring runs can share one and merge into a longer run.
        const auto v = static_cast<uint8_t>(rng.range(0, 3));
        out.insert(out.end(), static_cast<size_t>(n), v);
    }
    return out;
}

struct PackCase {
    const char* name = "";
    Bytes input;
    Bytes expected;   // exact packing where one is obviously best; empty means "any valid one"
};

// The exact cases sit around the longest run. 0x81 is -127 and repeats its byte 128 times, so 129
// equal bytes need one more, written as the literal 00 09, and 257 split into 128, 128 and 1.
std::vector<PackCase> packCases()
{
    // clang-format off
    return {
        {"empty", {}, {}},
        {"single byte", {7}, {0x00, 7}},
        {"pair", {7, 7}, {0xFF, 7}},
        {"run of 128", repeat(9, 128), {0x81, 9}},
        {"run of 129", repeat(9, 129), {0x81, 9, 0x00, 9}},
        {"run of 257", repeat(9, 257), {0x81, 9, 0x81, 9, 0x00, 9}},
        {"literal then run", {1, 2, 3, 4, 4, 4, 4}, {0x02, 1, 2, 3, 0xFD, 4}},
        {"pair inside a literal", {1, 2, 2, 3}, {}},
        {"alternating 300", alternating(300), {}},
        {"literal of exactly 128", alternating(128), {}},
        {"runs of random length", runsOfRandomLength(), {}},
        {"runs of 1, 2 and 3", concat({{5}, repeat(6, 2), repeat(7, 3), {8}, repeat(9, 2)}), {}},
    };
    // clang-format on
}

TEST(ByteRun1, PackedDataUnpackToTheInputWithNoRunOver128)
{
    for (const PackCase& c : packCases()) {
        SCOPED_TRACE(c.name);
        const Bytes packed = tools::packByteRun1(c.input);
        const tooltest::UnpackResult r = tooltest::unpackByteRun1(packed);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.bytes, c.input);
        // Replicate runs are recorded as negative lengths, hence the absolute value.
        for (int run : r.runs) {
            EXPECT_LE(std::abs(run), 128);
        }
        // Never worse than all-literal packing.
        EXPECT_LE(packed.size(), c.input.size() + (c.input.size() + 127) / 128);
        // Empty input also has an empty expectation, but there it is meant literally: nothing may
        // be written. For other inputs an empty expectation skips the comparison.
        if (!c.expected.empty() || c.input.empty()) {
            EXPECT_EQ(packed, c.expected);
        }
    }
}

// 300 bytes without repeats make literals of 128, 128 and 44, each with one header byte, 303 in
// all. The positive run lengths show that no replicate run was used.
TEST(ByteRun1, LongLiteralsSplitAt128)
{
    const Bytes packed = tools::packByteRun1(alternating(300));
    const tooltest::UnpackResult r = tooltest::unpackByteRun1(packed);
    EXPECT_EQ(r.runs, (std::vector<int>{128, 128, 44}));
    EXPECT_EQ(packed.size(), 303u);
}

// The FORM length of 36 is 4 for the type, 12 for each of the first two chunks and 8 for the empty
// one. ODD keeps its true length of 3 although a zero pad follows, and the empty chunk still has a
// full header.
TEST(IffWriter, LaysOutChunksWithPaddingAndFormLength)
{
    tools::IffWriter writer("TEST");
    writer.addChunk("ODD ", Bytes{1, 2, 3});
    writer.addChunk("EVEN", Bytes{4, 5, 6, 7});
    writer.addChunk("NONE", Bytes{});
    const Bytes expected = {
        'F', 'O', 'R', 'M', 0,   0,   0, 36, 'T', 'E', 'S', 'T', 'O', 'D', 'D', ' ', 0,   0,   0, 3, 1, 2,
        3,   0,   'E', 'V', 'E', 'N', 0, 0,  0,   4,   4,   5,   6,   7,   'N', 'O', 'N', 'E', 0, 0, 0, 0,
    };
    EXPECT_EQ(writer.bytes(), expected);
}

TEST(IffWriter, LengthsAreBigEndian)
{
    tools::IffWriter writer("PBM ");
    writer.addChunk("BODY", Bytes(0x01F3, 0));   // odd: 499 bytes and a pad
    const Bytes b = writer.bytes();
    // Checked with ASSERT because the lines below index into the bytes. The chunk length starts at
    // 16, after the 12-byte FORM header and the 4-byte identifier.
    ASSERT_EQ(b.size(), 12u + 8u + 500u);
    EXPECT_EQ(tooltest::bigLong(b, 4), 4u + 8u + 500u);
    EXPECT_EQ((Bytes{b[16], b[17], b[18], b[19]}), (Bytes{0, 0, 0x01, 0xF3}));
}

// One identifier is too short and one too long, and both the constructor and addChunk have to
// refuse.
TEST(IffWriter, RejectsIdentifiersNotOfFourCharacters)
{
    EXPECT_THROW(tools::IffWriter("PBM"), std::invalid_argument);
    tools::IffWriter writer("ILBM");
    EXPECT_THROW(writer.addChunk("BODYX", Bytes{}), std::invalid_argument);
}

TEST(EncodeBitmap, WritesHeaderPaletteAndBodyInBothFormsAndEncodings)
{
    // Five by three gives 15 pixels, so a stored body has an odd length and needs a pad. The rows
    // mix literals with runs, and the second row is a single run that fills it exactly.
    tools::Image image(5, 3);
    const Bytes pixels = {1, 1, 1, 2, 3, 4, 4, 4, 4, 4, 9, 8, 7, 6, 5};
    image.pixels = pixels;
    const tools::Palette palette = tools::gamePalette();
    // clang-format off
    const struct {
        tools::BitmapForm form = tools::BitmapForm::Ilbm;
        tools::BodyCompression compression = tools::BodyCompression::Stored;
        const char* type = "";
    } cases[] = {
        {tools::BitmapForm::Ilbm, tools::BodyCompression::ByteRun1, "ILBM"},
        {tools::BitmapForm::Ilbm, tools::BodyCompression::Stored, "ILBM"},
        {tools::BitmapForm::Pbm, tools::BodyCompression::ByteRun1, "PBM "},
        {tools::BitmapForm::Pbm, tools::BodyCompression::Stored, "PBM "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) +
                     (c.compression == tools::BodyCompression::Stored ? " stored" : " packed"));
        const Bytes file = tools::encodeBitmap(image, palette, {c.form, c.compression, 1, 1});
        const tooltest::Form form = tooltest::readForm(file);
        // readForm has checked the lengths and pad bytes by now. The chunk count is asserted
        // because the next lines index the list.
        ASSERT_EQ(form.error, "");
        ASSERT_EQ(form.chunks.size(), 3u);
        EXPECT_EQ(form.chunks[0].first, "BMHD");
        EXPECT_EQ(form.chunks[1].first, "CMAP");
        EXPECT_EQ(form.chunks[2].first, "BODY");
        const tooltest::Bitmap b = tooltest::decodeBitmap(file);
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.form, c.type);
        EXPECT_EQ(b.width, 5);
        EXPECT_EQ(b.height, 3);
        EXPECT_EQ(b.planes, 8);
        // The numeric value of the enumerator is what the header must hold, and the decoder takes
        // 0 as stored and 1 as packed. Renumbering the enumeration would change the file format.
        EXPECT_EQ(b.compression, static_cast<uint8_t>(c.compression));
        EXPECT_EQ(b.cmap, tools::cmapBytes(palette));
        EXPECT_EQ(b.pixels, pixels);
    }
}

}   // namespace
