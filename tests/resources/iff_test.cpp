#include "resources/iff.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/bitmaps.h"
#include "tests/common/files.h"
#include "tests/common/program.h"

using namespace kit;

namespace {

class IffTest : public ProgramTest {
protected:
    TempDir dir;
};

TEST_F(IffTest, FormOfTypeOnlyHasNoChunks)
{
    IffStream s(dir.write("empty.pbm", iffFile("PBM ", {})).c_str());
    EXPECT_EQ(s.isForm, 1);
    EXPECT_EQ(s.formLength, 4u);
    EXPECT_EQ(s.formType(), kIdPbm);
    EXPECT_EQ(s.nextChunkPos, 12);
    EXPECT_EQ(s.nextChunk().id, 0u);
    EXPECT_EQ(s.nextChunk().id, 0u);
}

TEST_F(IffTest, OddChunkIsPaddedAndUnreadBodiesAreSkipped)
{
    Bytes first(21);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i + 1);
    }
    IffStream s(dir.write("odd.iff", iffFile("TEST", {{"AAAA", first}, {"BBBB", {7, 8}}, {"CCCC", {9, 10}}}))
                    .c_str());
    ChunkHeader h = s.nextChunk();
    EXPECT_EQ(h.id, 0x41414141u);
    EXPECT_EQ(h.length, 21u);
    EXPECT_EQ(s.nextChunkPos, 12 + 30);
    EXPECT_EQ(s.readByte(), 1);   // part of the body only
    h = s.nextChunk();
    EXPECT_EQ(h.id, 0x42424242u);
    EXPECT_EQ(h.length, 2u);
    EXPECT_EQ(s.tellg(), 12 + 30 + 8);
    h = s.nextChunk();   // the body of BBBB is not read at all
    EXPECT_EQ(h.id, 0x43434343u);
    EXPECT_EQ(s.readByte(), 9);
    EXPECT_EQ(s.nextChunk().id, 0u);
}

TEST_F(IffTest, ChunkAfterTheFormIsNotRead)
{
    Bytes file = iffFile("TEST", {{"AAAA", {1, 2}}});
    const Bytes second = iffFile("TEST", {{"BBBB", {3, 4}}});
    file.insert(file.end(), second.begin(), second.end());
    IffStream s(dir.write("two.iff", file).c_str());
    EXPECT_EQ(s.nextChunk().id, 0x41414141u);
    EXPECT_EQ(s.nextChunk().id, 0u);
}

TEST_F(IffTest, LongChunkIsReadWholeAndInOrder)
{
    Bytes body(40000);
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    }
    IffStream s(dir.write("long.iff", iffFile("TEST", {{"LONG", body}, {"NEXT", {5}}})).c_str());
    Chunk c;
    c.id = s.nextChunk().id;
    s.readChunk(c);
    ASSERT_EQ(c.length, body.size());
    EXPECT_EQ(std::memcmp(c.data, body.data(), body.size()), 0);
    EXPECT_EQ(s.tellg(), 12 + 8 + 40000);   // nothing beyond the chunk
    EXPECT_EQ(s.nextChunk().id, 0x4E455854u);
    EXPECT_EQ(s.readByte(), 5);
}

TEST_F(IffTest, EmptyChunkGetsABufferAndRereadingReplacesIt)
{
    IffStream s(dir.write("zero.iff", iffFile("TEST", {{"FULL", {1, 2, 3}}, {"NONE", {}}})).c_str());
    Chunk c;
    s.nextChunk();
    s.readChunk(c);
    EXPECT_EQ(c.length, 3u);
    s.nextChunk();
    s.readChunk(c);
    EXPECT_EQ(c.length, 0u);
    EXPECT_NE(c.data, nullptr);
}

TEST_F(IffTest, IdTextAndBigEndianLongs)
{
    EXPECT_STREQ(idText(0x424F4459), "BODY");
    EXPECT_STREQ(idText(kIdPbm), "PBM ");
    // An id from a file reaches the terminal: no escape sequence gets through.
    EXPECT_STREQ(idText(0x1B5B324A), "\\x1B[2J");
    EXPECT_STREQ(idText(0x00FF7F41), "\\x00\\xFF\\x7FA");
    IffStream s(dir.write("long.iff", iffFile("TEST", {{"NUMS", {0x12, 0x34, 0x56, 0x78}}})).c_str());
    s.nextChunk();
    EXPECT_EQ(s.readLong(), 0x12345678u);
}

// A form that promises a chunk whose header the file cuts short by `missing` bytes: the end is
// reported, also when only the last length byte is missing (it would read as 0xFF).
TEST_F(IffTest, TruncatedChunkHeader)
{
    for (const size_t missing : {1, 2, 5, 8}) {
        SCOPED_TRACE(missing);
        Bytes file = iffFile("TEST", {{"DATA", {1, 2, 3, 4}}});
        file.resize(12 + 8 - missing);
        const std::string name = dir.write("cut.iff", file);
        const Exit e = catchExit([&] {
            IffStream s(name.c_str());
            s.nextChunk();
        });
        EXPECT_EQ(e.status, 1);
        EXPECT_FALSE(e.abnormal);
        EXPECT_EQ(e.stderrText, "IffStream: " + name + ": unexpected EOF\n");
    }
}

TEST_F(IffTest, EndMetBeforeASeekIsStillReported)
{
    // The odd body fits; the file ends where its pad byte would be.
    Bytes file = iffFile("TEST", {{"AAAA", {1, 2, 3}}, {"BBBB", {5, 6}}});
    file.resize(12 + 8 + 3);
    const std::string name = dir.write("short.iff", file);
    const Exit e = catchExit([&] {
        IffStream s(name.c_str());
        s.nextChunk();
        EXPECT_EQ(s.readLong(), 0x010203FFu);   // the last byte meets the end; reported next
        s.nextChunk();
    });
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.stderrText, "IffStream: " + name + ": unexpected EOF\n");
}

}   // namespace
