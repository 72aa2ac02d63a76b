// The scan-out of a full 400x300 unchained frame to RGB, the largest picture of the graphics
// modes, and of the 720x400 text screen.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for the median.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/machine.h"
#include "platform/ports.h"

namespace {

using namespace platform;

void writeIndexed(uint16_t indexPort, uint8_t index, uint8_t value)
{
    outb(indexPort, index);
    outb(static_cast<uint16_t>(indexPort + 1), value);
}

// 400x300 on the 28 MHz clock, programmed over mode 0x13 as the mode files do.
void program400x300()
{
    Registers regs;
    regs.ax = 0x0013;
    int86(0x10, regs);
    writeIndexed(port::kSequencerIndex, 0x00, 0x01);
    outb(port::kMiscOutputWrite, 0xA7);
    writeIndexed(port::kSequencerIndex, 0x00, 0x03);
    writeIndexed(port::kSequencerIndex, 0x01, 0x01);
    writeIndexed(port::kSequencerIndex, 0x04, 0x06);
    writeIndexed(port::kCrtcIndexColour, 0x11, 0x00);
    // clang-format off
    const uint8_t crtc[][2] = {{0x00, 0x71}, {0x01, 0x63}, {0x02, 0x64}, {0x03, 0x92}, {0x04, 0x65},
                               {0x05, 0x82}, {0x06, 0x46}, {0x07, 0x1F}, {0x08, 0x00}, {0x09, 0x40},
                               {0x10, 0x31}, {0x11, 0x80}, {0x12, 0x2B}, {0x13, 0x32}, {0x14, 0x00},
                               {0x15, 0x2F}, {0x16, 0x44}, {0x17, 0xE3}};
    // clang-format on
    for (const auto& r : crtc) {
        writeIndexed(port::kCrtcIndexColour, r[0], r[1]);
    }
    writeIndexed(port::kGraphicsIndex, 0x05, 0x40);
    writeIndexed(port::kGraphicsIndex, 0x06, 0x05);
    static_cast<void>(inb(port::kInputStatus1Colour));
    outb(port::kAttributeIndexData, 0x30);
    outb(port::kAttributeIndexData, 0x41);
}

void BM_ScanOut400x300(benchmark::State& state)
{
    VirtualHost host;
    Machine machine(host);
    program400x300();
    outb(port::kDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) {
        outb(port::kDacData, static_cast<uint8_t>((i * 7) & 0x3F));
    }
    for (uint8_t p = 0; p < 4; ++p) {
        writeIndexed(port::kSequencerIndex, 0x02, static_cast<uint8_t>(1u << p));
        for (uint32_t o = 0; o < 0x10000; ++o) {
            videoStore(static_cast<uint16_t>(o), static_cast<uint8_t>(o * 13 + p * 71));
        }
    }
    Picture picture;
    machine.scanOut(picture);
    if (picture.width != 400 || picture.height != 300) {
        state.SkipWithError("the registers did not give 400x300");
        return;
    }
    for (auto _ : state) {
        machine.scanOut(picture);
        benchmark::DoNotOptimize(picture.rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(BM_ScanOut400x300)->Unit(benchmark::kMicrosecond);

// The text screen: 80x25 cells of characters in every attribute, filled through the BIOS, drawn
// 720x400 from planes 0, 1 and 2, cursor and blinking on.
void BM_ScanOutText(benchmark::State& state)
{
    VirtualHost host;
    Machine machine(host);
    for (int cell = 0; cell < 80 * 25; ++cell) {
        Registers regs;
        regs.ax = 0x0200;
        regs.dx = static_cast<uint16_t>((cell / 80) << 8 | (cell % 80));
        int86(0x10, regs);
        regs.ax = static_cast<uint16_t>(0x0900 | (cell * 7 & 0xFF));
        regs.bx = static_cast<uint16_t>(cell * 13 & 0xFF);
        regs.cx = 1;
        int86(0x10, regs);
    }
    Picture picture;
    machine.scanOut(picture);
    if (picture.width != 720 || picture.height != 400) {
        state.SkipWithError("the BIOS did not leave 720x400 text");
        return;
    }
    for (auto _ : state) {
        machine.scanOut(picture);
        benchmark::DoNotOptimize(picture.rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 720 * 400);
}
BENCHMARK(BM_ScanOutText)->Unit(benchmark::kMicrosecond);

}   // namespace
