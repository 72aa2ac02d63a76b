// The register files: CRTC write protection, the attribute flip-flop, the DAC.

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

class VgaRegistersTest : public PlatformTest {
protected:
    void SetUp() override { setMode13(); }
};

TEST_F(VgaRegistersTest, ModeThirteenLeavesTheStandardValues)
{
    EXPECT_EQ(machine.miscOutput(), 0x63);
    const uint8_t sequencer[] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(machine.sequencer(i), sequencer[i]) << int(i);
    }
    const uint8_t crtc[] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
    for (uint8_t i = 0; i < 25; ++i) {
        EXPECT_EQ(machine.crtc(i), crtc[i]) << int(i);
    }
    const uint8_t graphics[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
    for (uint8_t i = 0; i < 9; ++i) {
        EXPECT_EQ(machine.graphicsController(i), graphics[i]) << int(i);
    }
    for (uint8_t i = 0; i < 16; ++i) {
        EXPECT_EQ(machine.attribute(i), i);
    }
    EXPECT_EQ(machine.attribute(0x10), 0x41);
    EXPECT_EQ(machine.attribute(0x12), 0x0F);
    EXPECT_TRUE(machine.graphicsMode());
    EXPECT_EQ(host.modeSets, 1);
    EXPECT_TRUE(host.lastModeGraphics);
}

TEST_F(VgaRegistersTest, GraphicsMiscellaneousSwitchesTheScanOutBetweenTextAndGraphics)
{
    // Bit 0 of graphics register 6 is the only graphics-controller bit the scan-out reads; the
    // geometry must follow it, and the registers of the memory path must leave it alone.
    // In text, mode 0x13's registers give 80 characters of 8 dots.
    writeGraphics(0x06, 0x04);
    EXPECT_EQ(machine.timing().width, 640);
    writeGraphics(0x08, 0x0F);
    writeGraphics(0x05, 0x00);
    EXPECT_EQ(machine.timing().width, 640);
    writeGraphics(0x06, 0x05);
    EXPECT_EQ(machine.timing().width, 320);
    EXPECT_EQ(machine.timing().height, 200);
}

TEST_F(VgaRegistersTest, ProtectBitKeepsRegistersZeroToSeven)
{
    ASSERT_EQ(machine.crtc(0x11) & 0x80, 0x80);
    for (uint8_t i = 0; i <= 0x08; ++i) {
        const uint8_t before = machine.crtc(i);
        writeCrtc(i, static_cast<uint8_t>(before ^ 0xEF));   // every bit but bit 4 flips
        if (i <= 7) {
            EXPECT_EQ(machine.crtc(i), before) << "register " << int(i);
        } else {
            EXPECT_EQ(machine.crtc(i), before ^ 0xEF) << "register " << int(i);
        }
    }
    // Line compare bit 8 in the overflow register is spared by the protection.
    writeCrtc(0x07, static_cast<uint8_t>(machine.crtc(0x07) ^ 0x10));
    EXPECT_EQ(machine.crtc(0x07), 0x1F ^ 0x10);

    writeCrtc(0x11, static_cast<uint8_t>(machine.crtc(0x11) & 0x7F));
    for (uint8_t i = 0; i <= 7; ++i) {
        writeCrtc(i, static_cast<uint8_t>(0x20 + i));
        EXPECT_EQ(machine.crtc(i), 0x20 + i);
    }
}

TEST_F(VgaRegistersTest, InputStatusReadSendsTheAttributeFlipFlopBackToIndex)
{
    static_cast<void>(inb(port::kInputStatus1Colour));
    outb(port::kAttributeIndexData, 0x30);   // index 0x10, then no data
    static_cast<void>(inb(port::kInputStatus1Colour));
    outb(port::kAttributeIndexData, 0x32);   // taken as an index again
    outb(port::kAttributeIndexData, 0x05);
    EXPECT_EQ(machine.attribute(0x12), 0x05);
    EXPECT_EQ(machine.attribute(0x10), 0x41);
    EXPECT_EQ(inb(port::kAttributeIndexData), 0x32);
    EXPECT_EQ(inb(port::kAttributeDataRead), 0x05);

    // Without the reset, the write after an index is data.
    outb(port::kAttributeIndexData, 0x33);
    outb(port::kAttributeIndexData, 0x07);
    outb(port::kAttributeIndexData, 0x08);   // an index again: nothing written
    EXPECT_EQ(machine.attribute(0x13), 0x07);
    EXPECT_EQ(machine.attribute(0x08), 0x08);
}

TEST_F(VgaRegistersTest, DacIndexAdvancesAfterEveryThirdComponent)
{
    outb(port::kDacWriteIndex, 0xFE);
    const uint8_t components[] = {0x3F, 0x40, 0xFF, 0x01, 0x02, 0x03, 0x2A, 0x15, 0x00};
    for (uint8_t c : components) {
        outb(port::kDacData, c);
    }
    EXPECT_EQ(machine.dac()[0xFE][0], 0x3F);
    EXPECT_EQ(machine.dac()[0xFE][1], 0x00);   // only six bits are kept
    EXPECT_EQ(machine.dac()[0xFE][2], 0x3F);
    EXPECT_EQ(machine.dac()[0xFF][0], 0x01);
    EXPECT_EQ(machine.dac()[0xFF][2], 0x03);
    EXPECT_EQ(machine.dac()[0x00][0], 0x2A);   // the index wrapped
    EXPECT_EQ(machine.dac()[0x00][1], 0x15);
    EXPECT_EQ(inb(port::kDacWriteIndex), 0x01);

    outb(port::kDacReadIndex, 0xFF);
    EXPECT_EQ(inb(port::kDacData), 0x01);
    EXPECT_EQ(inb(port::kDacData), 0x02);
    EXPECT_EQ(inb(port::kDacData), 0x03);
    EXPECT_EQ(inb(port::kDacData), 0x2A);
}

TEST_F(VgaRegistersTest, OutwSendsLowByteToPortAndHighByteToTheNext)
{
    machine.setTrace(true);
    outw(port::kSequencerIndex, 0x0502);
    EXPECT_EQ(machine.sequencer(0x02), 0x05);
    EXPECT_EQ(inb(port::kSequencerIndex), 0x02);
    // clang-format off
    const std::vector<TraceEvent> expected = {
        {TraceEvent::Kind::OutWord, port::kSequencerIndex, 0x0502},
        {TraceEvent::Kind::In, port::kSequencerIndex, 0x02},
    };
    // clang-format on
    EXPECT_EQ(machine.takeTrace(), expected);
}

TEST_F(VgaRegistersTest, TextModeComesBackWithIntTen)
{
    Registers regs;
    regs.ax = 0x0003;
    int86(0x10, regs);
    EXPECT_FALSE(machine.graphicsMode());
    EXPECT_FALSE(host.lastModeGraphics);
    Picture picture;
    machine.scanOut(picture);
    EXPECT_EQ(picture.width, 720);
    EXPECT_EQ(picture.height, 400);
}

}   // namespace
}   // namespace platform::test
