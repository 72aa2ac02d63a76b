// Stores and loads through the window: the map mask, chain-4, the read map and 16-bit offsets.

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

// Checks how bytes stored through the 64 KB video window reach the four planes and how loads bring
// them back. Mode 0x13 is set before each test and leaves the window chained, so the tests of
// planar access first write 0x06 to sequencer register 4. Later register writes choose the path:
// the map mask for stores, the read map for loads, graphics register 5 for copying latches. Stored
// bytes are looked up in the planes themselves, so a wrong store cannot hide behind a load that is
// wrong in the same way.
class VideoMemoryTest : public PlatformTest {
protected:
    void SetUp() override { setMode13(); }
};

// Entry p of reached belongs to bit p of mask; 0xF2 reaches plane 1 alone, because the upper four
// bits select nothing.
struct MaskCase {
    uint8_t mask;
    bool reached[4];
};

TEST_F(VideoMemoryTest, StoreReachesEveryPlaneOfTheMapMask)
{
    writeSequencer(0x04, 0x06);   // unchained
    // clang-format off
    const MaskCase cases[] = {
        {0x01, {true, false, false, false}}, {0x04, {false, false, true, false}},
        {0x0A, {false, true, false, true}},  {0x0F, {true, true, true, true}},
        {0x00, {false, false, false, false}}, {0xF2, {false, true, false, false}},
    };
    // clang-format on
    uint8_t value = 1;
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask));
        const uint16_t offset = 0x1234;
        // Zero all four planes first, so that a plane outside the mask must read 0 and not the
        // value of an earlier case.
        writeSequencer(0x02, 0x0F);
        videoStore(offset, 0);
        writeSequencer(0x02, c.mask);
        videoStore(offset, value);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(machine.plane(p)[offset], c.reached[p] ? value : 0) << "plane " << p;
        }
        ++value;
    }
}

TEST_F(VideoMemoryTest, ChainFourStoresToPlaneOfTheLowBitsAtTheSameOffset)
{
    for (uint16_t offset :
         {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{321}, uint16_t{0xFFFF}}) {
        // Not zero for any offset listed, so the one plane written stands out: 321 gives 2250,
        // kept as 0xCA, and 321 & 3 puts it in plane 1, still at offset 321.
        const auto value = static_cast<uint8_t>(offset * 7 + 3);
        videoStore(offset, value);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(machine.plane(p)[offset], p == (offset & 3) ? value : 0) << "offset " << offset;
        }
        EXPECT_EQ(videoLoad(offset), value);
    }
}

TEST_F(VideoMemoryTest, LoadFollowsTheReadMapSelect)
{
    writeSequencer(0x04, 0x06);
    for (uint8_t p = 0; p < 4; ++p) {
        // One plane at a time, so the same offset holds four different bytes and the loaded value
        // tells which plane answered.
        writeSequencer(0x02, static_cast<uint8_t>(1u << p));
        videoStore(0x0100, static_cast<uint8_t>(0xA0 + p));
    }
    for (uint8_t p = 0; p < 4; ++p) {
        writeGraphics(0x04, p);
        EXPECT_EQ(videoLoad(0x0100), 0xA0 + p);
    }
}

TEST_F(VideoMemoryTest, SelectedPlaneIsTheLowestPlaneOfTheMask)
{
    writeSequencer(0x04, 0x06);
    writeSequencer(0x02, 0x04);
    EXPECT_EQ(selectedPlane(), machine.plane(2));
    writeSequencer(0x02, 0x0A);
    EXPECT_EQ(selectedPlane(), machine.plane(1));
    // With no plane selected the pointer leads nowhere the display reads.
    writeSequencer(0x02, 0x00);
    uint8_t* nowhere = selectedPlane();
    for (int p = 0; p < 4; ++p) {
        EXPECT_NE(nowhere, machine.plane(p));
    }
    // Even with an empty mask the pointer must take writes over a full 64 KB, up to the last
    // offset.
    nowhere[0xFFFF] = 9;
}

TEST_F(VideoMemoryTest, OffsetsWrapAtSixtyFourKilobytes)
{
    writeSequencer(0x04, 0x06);
    writeSequencer(0x02, 0x01);
    const uint16_t page = 0xFF00;
    // The sum is 0x10080 as an int; the cast drops the carry and leaves 0x0080.
    const uint16_t wrapped = static_cast<uint16_t>(page + 0x0180);
    videoStore(wrapped, 0x5A);
    EXPECT_EQ(machine.plane(0)[0x0080], 0x5A);
    EXPECT_EQ(selectedPlane()[wrapped], 0x5A);
}

TEST_F(VideoMemoryTest, WriteModeOneCopiesTheLatches)
{
    writeSequencer(0x04, 0x06);
    writeSequencer(0x02, 0x0F);
    for (uint8_t p = 0; p < 4; ++p) {
        writeSequencer(0x02, static_cast<uint8_t>(1u << p));
        videoStore(0x0010, static_cast<uint8_t>(0x10 + p));
    }
    writeSequencer(0x02, 0x0F);
    writeGraphics(0x05, 0x41);
    // The load is made for its side effect: it fills the latches of all four planes, whichever one
    // the read map returns. It must come before the store, whose data byte 0 is then ignored.
    static_cast<void>(videoLoad(0x0010));
    videoStore(0x0020, 0);
    writeGraphics(0x05, 0x40);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(machine.plane(p)[0x0020], 0x10 + p);
    }
}

// A fill gives the bytes of its stores one by one, whatever the write path: the same fill and
// the same stores half the window apart must leave the same bytes in every plane.
TEST_F(VideoMemoryTest, FillIsItsStoresOneByOne)
{
    struct Case {
        const char* what;
        uint8_t memoryMode;
        uint8_t mask;
        uint8_t graphicsMode;
        uint16_t offset;
        uint16_t count;
    };
    // clang-format off
    const Case cases[] = {
        {"two planes", 0x06, 0x0A, 0x40, 0x1000, 19},
        {"across the window's end", 0x06, 0x0F, 0x40, 0xFFF8, 16},
        {"chain-4", 0x0E, 0x0F, 0x40, 0x2001, 7},
        {"write mode 1, the latches", 0x06, 0x0F, 0x41, 0x3000, 5},
        {"nothing", 0x06, 0x0F, 0x40, 0x3100, 0},
    };
    // clang-format on
    constexpr uint16_t kHalf = 0x8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to plain planar stores, since the registers left by the previous case would spoil
        // the pattern laid down next.
        writeSequencer(0x04, 0x06);
        writeSequencer(0x02, 0x0F);
        writeGraphics(0x05, 0x40);
        // Eight bytes more than the fill covers, so that a fill running too far makes the halves
        // differ. Offsets wrap: 0xFFF8 + 8 continues at 0.
        for (uint16_t i = 0; i < c.count + 8; ++i) {
            videoStore(static_cast<uint16_t>(c.offset + i), static_cast<uint8_t>(i));
            videoStore(static_cast<uint16_t>(c.offset + kHalf + i), static_cast<uint8_t>(i));
        }
        // Byte 0 of the pattern is 0 in every plane, so write mode 1 spreads zeros over bytes 1 to
        // 4, which shows as a change.
        static_cast<void>(videoLoad(c.offset));   // latches for write mode 1
        writeSequencer(0x04, c.memoryMode);
        writeSequencer(0x02, c.mask);
        writeGraphics(0x05, c.graphicsMode);
        videoFill(c.offset, c.count, 0xC3);
        for (uint16_t i = 0; i < c.count; ++i) {
            videoStore(static_cast<uint16_t>(c.offset + kHalf + i), 0xC3);
        }
        // Equal halves would also result if neither path wrote anything, so at least one byte must
        // differ from its pattern. The pattern stays below 27 and cannot be mistaken for 0xC3; an
        // empty fill is exempt.
        bool changed = c.count == 0;
        for (int p = 0; p < 4; ++p) {
            for (uint16_t i = 0; i < c.count + 8; ++i) {
                const uint8_t filled = machine.plane(p)[static_cast<uint16_t>(c.offset + i)];
                ASSERT_EQ(filled, machine.plane(p)[static_cast<uint16_t>(c.offset + kHalf + i)])
                    << "plane " << p << " byte " << i;
                changed = changed || filled != static_cast<uint8_t>(i);
            }
        }
        EXPECT_TRUE(changed) << "the fill reached no byte";
    }
}

}   // namespace
}   // namespace platform::test
