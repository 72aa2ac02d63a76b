// Stores and loads through the window: the map mask, chain-4, the read map and 16-bit offsets.

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

class VideoMemoryTest : public PlatformTest {
protected:
    void SetUp() override { setMode13(); }
};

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
    nowhere[0xFFFF] = 9;
}

TEST_F(VideoMemoryTest, OffsetsWrapAtSixtyFourKilobytes)
{
    writeSequencer(0x04, 0x06);
    writeSequencer(0x02, 0x01);
    const uint16_t page = 0xFF00;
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
    static_cast<void>(videoLoad(0x0010));
    videoStore(0x0020, 0);
    writeGraphics(0x05, 0x40);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(machine.plane(p)[0x0020], 0x10 + p);
    }
}

}   // namespace
}   // namespace platform::test
