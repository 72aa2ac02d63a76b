#pragma once
// A machine on a virtual clock, and the register writes the tests program it with.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine.h"
#include "platform/ports.h"
#include "tests/common/machine.h"
#include "tests/common/program.h"

namespace platform::test {

// Counts the retraces and mode sets the machine reports.
class CountingHost : public VirtualHost {
public:
    void verticalRetrace(const Machine&) override { ++retraces; }
    void videoModeSet(const Machine&, bool graphics) override
    {
        ++modeSets;
        lastModeGraphics = graphics;
    }
    int retraces = 0;
    int modeSets = 0;
    bool lastModeGraphics = false;
};

// The registers in which an unchained mode differs from mode 0x13 (the published tables).
struct UnchainedMode {
    uint8_t misc;
    uint8_t crtc0to7[8];
    uint8_t crtc9;
    uint8_t crtc10to12[3];
    uint8_t crtc13;
    uint8_t crtc15to16[2];
};

class PlatformTest : public ::testing::Test {
protected:
    kit::TestMachine<CountingHost> rig;
    CountingHost& host = rig.host;
    Machine& machine = rig.machine;

    static void setMode13()
    {
        Registers regs;
        regs.ax = 0x0013;
        int86(0x10, regs);
    }
    static void writeCrtc(uint8_t index, uint8_t value)
    {
        outb(port::kCrtcIndexColour, index);
        outb(port::kCrtcDataColour, value);
    }
    static void writeSequencer(uint8_t index, uint8_t value)
    {
        outb(port::kSequencerIndex, index);
        outb(port::kSequencerData, value);
    }
    static void writeGraphics(uint8_t index, uint8_t value)
    {
        outb(port::kGraphicsIndex, index);
        outb(port::kGraphicsData, value);
    }
    static void writeAttribute(uint8_t index, uint8_t value)
    {
        static_cast<void>(inb(port::kInputStatus1Colour));
        outb(port::kAttributeIndexData, static_cast<uint8_t>(index | 0x20));
        outb(port::kAttributeIndexData, value);
    }
    static void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b)
    {
        outb(port::kDacWriteIndex, index);
        outb(port::kDacData, r);
        outb(port::kDacData, g);
        outb(port::kDacData, b);
    }
    static void setStartAddress(uint16_t start)
    {
        outw(port::kCrtcIndexColour, static_cast<uint16_t>(0x0C | (start & 0xFF00)));
        outw(port::kCrtcIndexColour, static_cast<uint16_t>(0x0D | ((start & 0x00FF) << 8)));
    }
    // Lets the beam run to the next vertical retrace and the machine see it.
    void runToRetrace()
    {
        host.idleUntilNs(machine.nextVerticalRetraceNs());
        static_cast<void>(inb(port::kSystemControlB));
    }

    // One of the unchained modes, written register by register over mode 0x13 in the order
    // the mode files use: misc, sequencer, CRTC 00..07 before the protect bit comes back.
    static void programUnchained(const UnchainedMode& m)
    {
        setMode13();
        writeSequencer(0x00, 0x01);
        outb(port::kMiscOutputWrite, m.misc);
        writeSequencer(0x00, 0x03);
        writeSequencer(0x01, 0x01);
        writeSequencer(0x04, 0x06);
        writeCrtc(0x11, 0x0E);   // protection off
        for (uint8_t i = 0; i < 8; ++i) {
            writeCrtc(i, m.crtc0to7[i]);
        }
        writeCrtc(0x08, 0x00);
        writeCrtc(0x09, m.crtc9);
        writeCrtc(0x10, m.crtc10to12[0]);
        writeCrtc(0x11, m.crtc10to12[1]);
        writeCrtc(0x12, m.crtc10to12[2]);
        writeCrtc(0x13, m.crtc13);
        writeCrtc(0x14, 0x00);
        writeCrtc(0x15, m.crtc15to16[0]);
        writeCrtc(0x16, m.crtc15to16[1]);
        writeCrtc(0x17, 0xE3);
        writeGraphics(0x05, 0x40);
        writeGraphics(0x06, 0x05);
        writeAttribute(0x10, 0x41);
    }
};

inline constexpr UnchainedMode kMode320x240 = {0xE3, {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0D, 0x3E},
                                               0x41, {0xEA, 0xAC, 0xDF},
                                               0x28, {0xE7, 0x06}};
inline constexpr UnchainedMode kMode400x300 = {0xA7, {0x71, 0x63, 0x64, 0x92, 0x65, 0x82, 0x46, 0x1F},
                                               0x40, {0x31, 0x80, 0x2B},
                                               0x32, {0x2F, 0x44}};

// The DAC's 6-bit colour as the scan-out shows it.
inline uint32_t rgbOf(uint8_t r, uint8_t g, uint8_t b)
{
    const auto eight = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    return (eight(r) << 16) | (eight(g) << 8) | eight(b);
}

}   // namespace platform::test
