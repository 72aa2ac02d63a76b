#pragma once
// The VGA: 256 KB of display memory in four planes, its register files, the DAC, the beam and
// the scan-out. Everything the scan-out and the memory path need is derived when a register is
// written, so stores and the scan-out read ready-made state.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/beam.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga_registers.h"

namespace platform {

inline constexpr uint32_t kPlaneSize = 0x10000;

// How the scan-out walks memory, decoded from the registers.
struct ScanGeometry {
    enum class PixelMode : uint8_t { Text, Planar16, Packed256 };
    PixelMode pixelMode = PixelMode::Text;
    int width = 0;
    int height = 0;
    uint32_t scanLinesPerRow = 1;   // scan lines per pixel row (text: 1, or 2 when double-scanned)
    uint32_t charHeight = 16;       // text: scan lines of a character row (maximum scan line + 1)
    uint32_t charDots = 9;          // text: dots of a character cell
    uint32_t addressSize = 1;       // 1 byte, 2 word, 4 doubleword mode
    uint32_t rowPitch = 0;          // memory address units per row, times addressSize
    bool chained = false;
    int splitRow = 0;       // first row read from address 0 (line compare); height = none
    bool blanked = false;   // screen off in the clocking mode register
};

class Vga {
public:
    explicit Vga(uint64_t nowNs);
    Vga(const Vga&) = delete;   // holds pointers into its own planes
    Vga& operator=(const Vga&) = delete;

    // ---- display memory through the window at 0xA000:0000 ----
    // In odd/even addressing (text modes) A0 picks plane 0 or 1 and the byte lands at the even
    // address of that plane, where the CRT controller's word mode fetches it.
    void store(uint16_t offset, uint8_t value)
    {
        if (plainWrites_) {
            if (chain4_) {
                planes_[offset & 3u][offset] = value;
                return;
            }
            for (uint8_t i = 0; i < writePlaneCount_; ++i) {
                writePlanes_[i][offset] = value;
            }
            return;
        }
        storeThroughLogic(offset, value);
    }
    // The same as count stores of value at offset, offset + 1, ..., wrapping inside the window.
    void fill(uint16_t offset, uint16_t count, uint8_t value);
    uint8_t load(uint16_t offset);
    uint8_t* selectedPlane() { return selectedPlane_; }
    const uint8_t* plane(int index) const;
    void clearMemory();

    // ---- ports ----
    static bool isVgaPort(uint16_t port)
    {
        return (port >= port::kAttributeIndexData && port <= port::kGraphicsData) ||
               port == port::kCrtcIndexColour || port == port::kCrtcDataColour ||
               port == port::kInputStatus1Colour || port == port::kCrtcIndexMono ||
               port == port::kCrtcDataMono || port == port::kInputStatus1Mono;
    }
    uint8_t readPort(uint16_t port, uint64_t nowNs);
    void writePort(uint16_t port, uint8_t value, uint64_t nowNs);
    bool isInputStatus1(uint16_t port) const { return port == inputStatus1Port_; }
    // Whether a write to the port, with the indices as they are, leaves the beam and the picture
    // as they are: an index, the map mask, a register of the graphics controller's write and
    // read paths. Such a write needs no clock and no display brought up to date first.
    bool writeIsUnseen(uint16_t port) const;
    static constexpr uint8_t kMapMaskIndex = 0x02;
    // The sequencer index set to the map mask and the mask written, as the two port writes do.
    void writeMapMask(uint8_t planes)
    {
        sequencerIndex_ = kMapMaskIndex;
        sequencer_.mapMask.value = planes;
        updateWritePlanes();
    }

    // ---- the beam ----
    // Brings the display up to now; true when a vertical retrace began since the last call.
    // The caller then latches the start address, after the frame just scanned is taken.
    bool advanceTo(uint64_t nowNs);
    // The host time of the last advanceTo (or of the machine's start): a write the beam cannot
    // see is put there rather than read from the clock.
    uint64_t syncedNs() const { return syncedNs_; }
    void latchStartAddress();
    bool inVerticalRetrace(uint64_t nowNs) const { return beam_.inVerticalRetrace(nowNs); }
    uint64_t nextRetraceChangeNs(uint64_t nowNs) const { return beam_.nextRetraceChangeNs(nowNs); }
    uint64_t nextRetraceStartNs(uint64_t nowNs) const { return beam_.nextRetraceStartNs(nowNs); }

    // ---- what the registers make of it ----
    const DisplayTiming& timing() const { return timing_; }
    void scanOut(Picture& picture) const;
    // Whether a scan-out now would give the very picture the last one gave in a text mode:
    // the three planes a text screen reads, the registers, the colours and the blink phases
    // are what they were then. False in the graphics modes and before any text scan-out.
    bool textPictureUnchanged() const;
    // The host time of the vertical retrace at which the text screen's blink phases next change
    // (the cursor's every kCursorBlinkFrames frames, a blinking character's every twice as many):
    // until then a text screen the processor leaves alone scans out the same.
    uint64_t nextBlinkNs() const;
    static constexpr uint64_t kCursorBlinkFrames = 8;
    bool graphicsMode() const { return graphics_.miscellaneous.alphanumericDisable(); }
    uint16_t latchedStartAddress() const { return latchedStart_; }
    const uint8_t (&dac() const)[256][3] { return dac_; }

    uint8_t crtc(uint8_t index) const;
    uint8_t sequencer(uint8_t index) const;
    uint8_t graphicsController(uint8_t index) const;
    uint8_t attribute(uint8_t index) const;
    uint8_t miscOutput() const { return misc_.value; }

private:
    static constexpr uint8_t kPaletteAddressSource = 0x20;   // attribute index bit 5

    void storeThroughLogic(uint16_t offset, uint8_t value);
    // One handler per register group, as writePort hands the ports out.
    void writeGeneralPort(uint16_t port, uint8_t value, uint64_t nowNs);   // misc, feature, enable
    void writeSequencerPort(uint16_t port, uint8_t value, uint64_t nowNs);
    void writeCrtcPort(uint16_t port, uint8_t value, uint64_t nowNs);
    void writeGraphicsPort(uint16_t port, uint8_t value, uint64_t nowNs);
    void writeAttributePort(uint8_t value, uint64_t nowNs);
    void writeDacPort(uint16_t port, uint8_t value);
    void writeDacData(uint8_t value);
    uint8_t readDacData();
    void updateWritePath();
    void updateWritePlanes();   // the planes a store reaches, from the map mask
    void updateGeometry(uint64_t nowNs);
    void updateColour(uint8_t entry);
    void updateAllColours();
    void scanPacked(Picture& picture) const;
    void scanPlanar(Picture& picture) const;
    void scanText(Picture& picture) const;
    void attributeColours(uint32_t (&colours)[16]) const;   // the 16 attribute colours on the DAC
    // Everything a text scan-out reads but the planes, byte by byte, into out.
    void textScanState(std::vector<uint8_t>& out) const;
    uint32_t rowAddress(int row) const;

    // 320 KB: a Vga lives inside the machine's devices, on the heap.
    std::array<std::array<uint8_t, kPlaneSize>, 4> planes_{};
    // Where the stores of a map mask of 0 go: a drawer that holds selectedPlane() then writes
    // into nothing the display shows, as its stores would.
    std::array<uint8_t, kPlaneSize> nowhere_{};

    MiscOutputRegister misc_;
    SequencerRegisters sequencer_;
    CrtcRegisters crtc_;
    GraphicsRegisters graphics_;
    AttributeRegisters attribute_;
    uint8_t sequencerIndex_ = 0;
    uint8_t crtcIndex_ = 0;
    uint8_t graphicsIndex_ = 0;
    uint8_t attributeIndex_ = 0;   // with the palette address source in bit 5
    bool attributeExpectsData_ = false;
    uint8_t featureControl_ = 0;
    uint8_t videoSubsystemEnable_ = 1;

    uint8_t dac_[256][3] = {};
    uint8_t dacLatch_[3] = {};
    uint8_t dacWriteIndex_ = 0;
    uint8_t dacWriteComponent_ = 0;
    uint8_t dacReadIndex_ = 0;
    uint8_t dacReadComponent_ = 0;
    bool dacReading_ = false;
    uint8_t pelMask_ = 0xFF;
    std::array<uint32_t, 256> colour32_{};   // 0x00RRGGBB for each pixel value, pel mask applied

    // Derived from the sequencer and the graphics controller.
    bool chain4_ = false;
    bool oddEven_ = false;
    bool plainWrites_ = true;
    uint8_t* writePlanes_[4] = {};
    uint8_t writePlaneCount_ = 0;
    uint8_t* selectedPlane_ = nullptr;
    uint8_t readPlane_ = 0;
    uint8_t latch_[4] = {};
    uint16_t inputStatus1Port_ = 0x3DA;
    uint16_t crtcIndexPort_ = 0x3D4;

    // Derived from the timing registers.
    DisplayTiming timing_;
    ScanGeometry geometry_;
    Beam beam_;
    uint16_t latchedStart_ = 0;
    uint64_t syncedNs_ = 0;
    uint64_t frames_ = 0;   // vertical retraces since power-on: the cursor and blink counter
    // What the last text scan-out read (the state empty after a graphics one): planes 0-2 and
    // the rest, and scratch to compare the rest with.
    mutable std::vector<uint8_t> lastTextPlanes_;
    mutable std::vector<uint8_t> lastTextState_;
    mutable std::vector<uint8_t> textState_;
};

}   // namespace platform
