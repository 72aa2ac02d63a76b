/*
 * Emulates the register ports and display memory of a VGA card and turns the registers into the
 * forms that drawing and timing use. A port write lands in a register and then refreshes what is
 * derived from it: the write path for CPU stores, the 32-bit colour table, or the screen geometry
 * and beam timing. CPU loads fill four latches that later stores may combine with their data, so
 * the order of loads and stores matters. Time enters as nanoseconds from the caller: status reads
 * ask the beam about that moment, and advanceTo counts the retraces up to it. The scan-out reads
 * the geometry, colours, frame count and latched start address kept here.
 */
#include "platform/vga.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ports.h"

namespace platform {

namespace {

// The two pixel clocks; the miscellaneous output's clock select chooses between them in
// updateGeometry.
constexpr uint32_t kDotClock0Hz = 25175000;
constexpr uint32_t kDotClock1Hz = 28322000;
// These two bits make up the whole answer of input status 1: vertical retrace in bit 3, and in bit
// 0 any time the beam is not showing picture.
constexpr uint8_t kRetraceBit = 0x08;
constexpr uint8_t kDisplayDisabledBit = 0x01;

uint32_t scaledColour(const uint8_t (&rgb)[3])
{
    // 6-bit DAC components to 8 bits, so that 63 becomes 255 and 0 stays 0.
    const auto eight = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    // The result is 0x00RRGGBB. Repeating a component's top two bits at the bottom fills the range
    // evenly: 32 gives 128 | 2 = 130.
    return (eight(rgb[0]) << 16) | (eight(rgb[1]) << 8) | eight(rgb[2]);
}

uint8_t rotateRight(uint8_t value, unsigned count)
{
    // Masking both counts makes a count of 0 shift by 0 twice and return the value unchanged.
    // Otherwise the bits that fall off the right come back on the left: 0x81 by 1 gives 0x40 |
    // 0x80 = 0xC0.
    count &= 7u;
    return static_cast<uint8_t>((value >> count) | (value << ((8u - count) & 7u)));
}

}   // namespace

// Maps an index to its register, or to null where there is none. Port reads turn null into 0xFF
// and port writes drop the value, so callers must test the pointer.
const RegisterByte* SequencerRegisters::at(uint8_t index) const
{
    switch (index) {
    case 0x00: return &reset;
    case 0x01: return &clockingMode;
    case 0x02: return &mapMask;
    case 0x03: return &characterMapSelect;
    case 0x04: return &memoryMode;
    default: return nullptr;
    }
}

RegisterByte* SequencerRegisters::at(uint8_t index)
{
    // Casting const away is sound because this overload runs only on a non-const object; the index
    // table then exists once.
    return const_cast<RegisterByte*>(std::as_const(*this).at(index));
}

const RegisterByte* CrtcRegisters::at(uint8_t index) const
{
    switch (index) {
    case 0x00: return &horizontalTotal;
    case 0x01: return &horizontalDisplayEnd;
    case 0x02: return &startHorizontalBlanking;
    case 0x03: return &endHorizontalBlanking;
    case 0x04: return &startHorizontalRetrace;
    case 0x05: return &endHorizontalRetrace;
    case 0x06: return &verticalTotal;
    case 0x07: return &overflow;
    case 0x08: return &presetRowScan;
    case 0x09: return &maximumScanLine;
    case 0x0A: return &cursorStart;
    case 0x0B: return &cursorEnd;
    case 0x0C: return &startAddressHigh;
    case 0x0D: return &startAddressLow;
    case 0x0E: return &cursorLocationHigh;
    case 0x0F: return &cursorLocationLow;
    case 0x10: return &verticalRetraceStart;
    case 0x11: return &verticalRetraceEnd;
    case 0x12: return &verticalDisplayEnd;
    case 0x13: return &offset;
    case 0x14: return &underlineLocation;
    case 0x15: return &startVerticalBlanking;
    case 0x16: return &endVerticalBlanking;
    case 0x17: return &crtcModeControl;
    case 0x18: return &lineCompare;
    default: return nullptr;
    }
}

RegisterByte* CrtcRegisters::at(uint8_t index)
{
    return const_cast<RegisterByte*>(std::as_const(*this).at(index));
}

const RegisterByte* GraphicsRegisters::at(uint8_t index) const
{
    switch (index) {
    case 0x00: return &setReset;
    case 0x01: return &enableSetReset;
    case 0x02: return &colorCompare;
    case 0x03: return &dataRotate;
    case 0x04: return &readMapSelect;
    case 0x05: return &graphicsMode;
    case 0x06: return &miscellaneous;
    case 0x07: return &colorDontCare;
    case 0x08: return &bitMask;
    default: return nullptr;
    }
}

RegisterByte* GraphicsRegisters::at(uint8_t index)
{
    return const_cast<RegisterByte*>(std::as_const(*this).at(index));
}

const RegisterByte* AttributeRegisters::at(uint8_t index) const
{
    // The sixteen palette entries come first. The ports pass five index bits, so 0x15 to 0x1F can
    // arrive here and end in the null case.
    if (index < 16) {
        return &palette[index];
    }
    switch (index) {
    case 0x10: return &modeControl;
    case 0x11: return &overscanColor;
    case 0x12: return &colorPlaneEnable;
    case 0x13: return &horizontalPixelPanning;
    case 0x14: return &colorSelect;
    default: return nullptr;
    }
}

RegisterByte* AttributeRegisters::at(uint8_t index)
{
    return const_cast<RegisterByte*>(std::as_const(*this).at(index));
}

Vga::Vga(uint64_t nowNs) : syncedNs_(nowNs)
{
    // The derived state must match the registers' initial values before the first store, port
    // access or scan-out, so each part is worked out once here.
    updateWritePath();
    updateAllColours();
    updateGeometry(nowNs);
}

// ---- display memory ---------------------------------------------------------------------------

void Vga::fill(uint16_t offset, uint16_t count, uint8_t value)
{
    // With chain 4 the plane changes from byte to byte, and other settings may need the latches,
    // so these fills go one store at a time. The cast wraps the offset at 64 KB.
    if (!plainWrites_ || chain4_) {
        for (uint16_t i = 0; i < count; ++i) {
            store(static_cast<uint16_t>(offset + i), value);
        }
        return;
    }
    // Up to the window's end, then on from its start.
    const uint16_t first = std::min<uint16_t>(count, static_cast<uint16_t>(0x10000 - offset));
    // An offset of 0xFFF0 with a count of 0x20 puts 0x10 bytes at the end and 0x10 at the start.
    // For offset 0 the 16-bit cast turns 0x10000 into 0, so first is 0 and the second memset
    // writes the whole count from the start. With no plane selected the loop does nothing.
    for (uint8_t i = 0; i < writePlaneCount_; ++i) {
        std::memset(writePlanes_[i] + offset, value, first);
        if (count > first) {
            std::memset(writePlanes_[i], value, count - first);
        }
    }
}

// With chain 4 the offset's low two bits alone pick the plane, and the byte stays at its unshifted
// offset, where load and scanPacked look for it.
void Vga::storeThroughLogic(uint16_t offset, uint8_t value)
{
    // The graphics controller's write path: set/reset, rotation, the logical operation with the
    // latches and the bit mask, in write modes 0 to 3.
    uint8_t planesReached = chain4_ ? static_cast<uint8_t>(1u << (offset & 3u)) : sequencer_.mapMask.planes();
    // Odd/even addressing sends even offsets to planes 0 and 2 and odd ones to planes 1 and 3,
    // both at the even address. Offset 3 with map mask 0x03 reaches plane 1 at address 2. The
    // plane must be chosen before the low bit is cleared.
    if (oddEven_ && !chain4_) {
        planesReached = static_cast<uint8_t>(planesReached & ((offset & 1u) != 0 ? 0x0A : 0x05));
        offset = static_cast<uint16_t>(offset & ~1u);
    }
    const uint8_t rotated = rotateRight(value, graphics_.dataRotate.rotateCount());
    const uint8_t setReset = graphics_.setReset.value;
    const uint8_t enableSetReset = graphics_.enableSetReset.value;
    for (unsigned p = 0; p < 4; ++p) {
        if ((planesReached & (1u << p)) == 0) {
            continue;
        }
        // The latch holds what the last load read from this plane, not what memory holds at this
        // offset now.
        const uint8_t latch = latch_[p];
        const uint8_t setResetByte = (setReset & (1u << p)) != 0 ? 0xFF : 0x00;
        uint8_t data = 0;
        uint8_t mask = graphics_.bitMask.value;
        switch (graphics_.graphicsMode.writeMode()) {
        case 0: data = (enableSetReset & (1u << p)) != 0 ? setResetByte : rotated; break;
        // Write mode 1 copies the latches straight to memory. The continue moves on to the next
        // plane, past the logical operation and the bit mask, and the CPU's value is ignored.
        case 1: planes_[p][offset] = latch; continue;
        // Each of the value's low four bits fills a whole byte of its plane, so the value acts as
        // a colour number.
        case 2: data = (value & (1u << p)) != 0 ? 0xFF : 0x00; break;
        default:
            // In write mode 3 the set/reset colour is the data for each plane reached, whatever
            // the enable register says, and the rotated CPU byte narrows the bit mask.
            data = setResetByte;
            mask = static_cast<uint8_t>(mask & rotated);
            break;
        }
        switch (graphics_.dataRotate.logicalOperation()) {
        case 1: data = static_cast<uint8_t>(data & latch); break;
        case 2: data = static_cast<uint8_t>(data | latch); break;
        case 3: data = static_cast<uint8_t>(data ^ latch); break;
        default: break;
        }
        // Bits set in the mask come from the new data and the others from the latch: data 0xFF,
        // mask 0xF0 and latch 0x0A give 0xFA. Keeping the old pixels therefore needs a load from
        // the same address first.
        planes_[p][offset] = static_cast<uint8_t>((data & mask) | (latch & ~mask));
    }
}

uint8_t Vga::load(uint16_t offset)
{
    // Reads follow the graphics controller's own odd/even bit, while stores follow the
    // sequencer's, so the two can differ. The plane is worked out before the offset loses its low
    // bit: offset 5 with read plane 0 reads plane 1 at address 4.
    const bool oddEvenRead = graphics_.graphicsMode.hostOddEven() && !chain4_;
    const unsigned oddEvenPlane = (readPlane_ & 2u) | (offset & 1u);
    if (oddEvenRead) {
        offset = static_cast<uint16_t>(offset & ~1u);
    }
    // All four latches are filled whichever plane is returned, because the next store may use any
    // of them. This is why a load changes state.
    for (unsigned p = 0; p < 4; ++p) {
        latch_[p] = planes_[p][offset];
    }
    if (graphics_.graphicsMode.readMode()) {
        // Colour compare: a bit is 1 where every plane that counts matches the compare colour.
        uint8_t result = 0xFF;
        for (unsigned p = 0; p < 4; ++p) {
            if ((graphics_.colorDontCare.value & (1u << p)) != 0) {
                const uint8_t want = (graphics_.colorCompare.value & (1u << p)) != 0 ? 0xFF : 0x00;
                // The inner XOR has a 1 where a pixel's bit differs from the wanted one, so its
                // inverse clears those pixels from the result. If no plane counts, the result
                // stays 0xFF.
                result = static_cast<uint8_t>(result & ~(latch_[p] ^ want));
            }
        }
        return result;
    }
    if (oddEvenRead) {
        return latch_[oddEvenPlane];
    }
    // The chain-4 plane is picked as in storeThroughLogic, so a byte is read back from where it
    // was stored.
    return chain4_ ? latch_[offset & 3u] : latch_[readPlane_];
}

const uint8_t* Vga::plane(int index) const
{
    // The mask keeps an index outside 0 to 3 within the four planes.
    return planes_[static_cast<size_t>(index & 3)].data();
}

void Vga::clearMemory()
{
    // Only the planes are cleared; the latches and registers keep their values.
    for (auto& p : planes_) {
        p.fill(0);
    }
}

void Vga::updateWritePath()
{
    // Caches what loads and stores need from the registers, so it must run after a change to the
    // memory mode or to a graphics register. A change to the map mask alone needs just
    // updateWritePlanes.
    chain4_ = sequencer_.memoryMode.chain4();
    updateWritePlanes();
    readPlane_ = static_cast<uint8_t>(graphics_.readMapSelect.readMapSelect());
    oddEven_ = !sequencer_.memoryMode.oddEvenDisable();
    // A plain write puts the CPU's byte unchanged into each selected plane. It needs write mode 0,
    // no set/reset, a full bit mask and a zero rotate register, which means both no rotation and
    // no logical operation. Then the latches have no effect and fill may use memset.
    plainWrites_ = !(oddEven_ && !chain4_) && graphics_.graphicsMode.writeMode() == 0 &&
                   (graphics_.enableSetReset.value & 0x0F) == 0 && graphics_.dataRotate.value == 0 &&
                   graphics_.bitMask.value == 0xFF;
}

void Vga::updateWritePlanes()
{
    // Lists the planes that the map mask selects, in ascending order, and keeps the lowest one
    // separately.
    const uint8_t mask = sequencer_.mapMask.planes();
    writePlaneCount_ = 0;
    selectedPlane_ = nullptr;
    for (unsigned p = 0; p < 4; ++p) {
        if ((mask & (1u << p)) != 0) {
            writePlanes_[writePlaneCount_++] = planes_[p].data();
            if (selectedPlane_ == nullptr) {
                selectedPlane_ = planes_[p].data();
            }
        }
    }
    // With an empty map mask the pointer leads to a spare buffer, so it is never null and a write
    // through it does not reach display memory.
    if (selectedPlane_ == nullptr) {
        selectedPlane_ = nowhere_.data();
    }
}

// ---- registers --------------------------------------------------------------------------------

uint8_t Vga::crtc(uint8_t index) const
{
    // An index without a register reads as 0xFF, the same as a port where nothing answers. The
    // three accessors below do likewise.
    const RegisterByte* r = crtc_.at(index);
    return r != nullptr ? r->value : 0xFF;
}

uint8_t Vga::sequencer(uint8_t index) const
{
    const RegisterByte* r = sequencer_.at(index);
    return r != nullptr ? r->value : 0xFF;
}

uint8_t Vga::graphicsController(uint8_t index) const
{
    const RegisterByte* r = graphics_.at(index);
    return r != nullptr ? r->value : 0xFF;
}

uint8_t Vga::attribute(uint8_t index) const
{
    const RegisterByte* r = attribute_.at(index);
    return r != nullptr ? r->value : 0xFF;
}

uint8_t Vga::readPort(uint16_t port, uint64_t nowNs)
{
    if (port == inputStatus1Port_) {
        // Reading this port has a side effect: the next write to the attribute port is taken as an
        // index again. Programs rely on it to bring that port to a known state.
        attributeExpectsData_ = false;
        uint8_t status = 0;
        const Beam::Status beam = beam_.status(nowNs);
        if (beam.verticalRetrace) {
            status |= kRetraceBit;
        }
        if (beam.displayDisabled) {
            status |= kDisplayDisabledBit;
        }
        return status;
    }
    if (port == crtcIndexPort_) {
        return crtcIndex_;
    }
    if (port == crtcIndexPort_ + 1) {
        return crtc(crtcIndex_);
    }
    switch (port) {
    case port::kAttributeIndexData: return attributeIndex_;
    case port::kAttributeDataRead: return attribute(static_cast<uint8_t>(attributeIndex_ & 0x1F));
    case port::kInputStatus0: return 0x00;
    case port::kVideoSubsystemEnable: return videoSubsystemEnable_;
    case port::kSequencerIndex: return sequencerIndex_;
    case port::kSequencerData: return sequencer(sequencerIndex_);
    case port::kDacPelMask: return pelMask_;
    // Tells which DAC index was written last: 3 after the read index, 0 after the write index.
    case port::kDacReadIndex: return dacReading_ ? 0x03 : 0x00;
    case port::kDacWriteIndex: return dacWriteIndex_;
    case port::kDacData: return readDacData();
    case port::kFeatureControlRead: return featureControl_;
    case port::kMiscOutputRead: return misc_.value;
    case port::kGraphicsIndex: return graphicsIndex_;
    case port::kGraphicsData: return graphicsController(graphicsIndex_);
    default: return 0xFF;   // nothing answers there
    }
}

// True means that the write changes neither the picture nor its timing. The data ports are judged
// by the index selected now, so the answer holds only until that index changes. False is the
// cautious answer and also covers writes that may turn out to change nothing.
bool Vga::writeIsUnseen(uint16_t port) const
{
    constexpr uint8_t kGraphicsModeIndex = 0x05;
    constexpr uint8_t kMiscellaneousIndex = 0x06;
    if (port == crtcIndexPort_) {
        return true;
    }
    switch (port) {
    case port::kSequencerIndex:
    case port::kGraphicsIndex:
    case port::kDacReadIndex:
    case port::kDacWriteIndex: return true;
    // The map mask is written for every column drawn.
    case port::kSequencerData: return sequencerIndex_ == kMapMaskIndex;
    case port::kGraphicsData:
        return graphicsIndex_ != kGraphicsModeIndex && graphicsIndex_ != kMiscellaneousIndex;
    default: return false;
    }
}

// The ports that can move are compared first, since their addresses are variables and cannot be
// case labels. Writes to a port not listed are dropped.
void Vga::writePort(uint16_t port, uint8_t value, uint64_t nowNs)
{
    // The CRT controller and input status 1 move with the miscellaneous output's I/O select.
    if (port == crtcIndexPort_ || port == crtcIndexPort_ + 1) {
        writeCrtcPort(port, value, nowNs);
        return;
    }
    if (port == inputStatus1Port_) {
        writeGeneralPort(port, value, nowNs);
        return;
    }
    switch (port) {
    case port::kMiscOutputWrite:
    case port::kVideoSubsystemEnable: writeGeneralPort(port, value, nowNs); break;
    case port::kSequencerIndex:
    case port::kSequencerData: writeSequencerPort(port, value, nowNs); break;
    case port::kGraphicsIndex:
    case port::kGraphicsData: writeGraphicsPort(port, value, nowNs); break;
    case port::kAttributeIndexData: writeAttributePort(value, nowNs); break;
    case port::kDacPelMask:
    case port::kDacReadIndex:
    case port::kDacWriteIndex:
    case port::kDacData: writeDacPort(port, value); break;
    default: break;
    }
}

void Vga::writeGeneralPort(uint16_t port, uint8_t value, uint64_t nowNs)
{
    // The address that reads as input status 1 is feature control when written.
    if (port == inputStatus1Port_) {
        featureControl_ = value;
        return;
    }
    if (port == port::kVideoSubsystemEnable) {
        videoSubsystemEnable_ = value;
        return;
    }
    // The new value must be stored first, because both port addresses are taken from it. The
    // geometry follows because the same register selects the dot clock.
    misc_.value = value;
    inputStatus1Port_ = misc_.ioAddressSelect() ? port::kInputStatus1Colour : port::kInputStatus1Mono;
    crtcIndexPort_ = misc_.ioAddressSelect() ? port::kCrtcIndexColour : port::kCrtcIndexMono;
    updateGeometry(nowNs);
}

void Vga::writeSequencerPort(uint16_t port, uint8_t value, uint64_t nowNs)
{
    if (port == port::kSequencerIndex) {
        sequencerIndex_ = value;
        return;
    }
    RegisterByte* r = sequencer_.at(sequencerIndex_);
    if (r == nullptr) {
        return;
    }
    r->value = value;
    // The map mask, written for every column drawn, steers only which planes a store reaches,
    // and changes what the beam shows nowhere.
    if (r == &sequencer_.mapMask) {
        updateWritePlanes();
        return;
    }
    // The other sequencer registers may affect memory access, the picture or both, so both are
    // refreshed without sorting out which.
    updateWritePath();
    updateGeometry(nowNs);
}

void Vga::writeCrtcPort(uint16_t port, uint8_t value, uint64_t nowNs)
{
    if (port == crtcIndexPort_) {
        crtcIndex_ = value;
        return;
    }
    RegisterByte* r = crtc_.at(crtcIndex_);
    if (r == nullptr) {
        return;
    }
    // The protect bit sits in register 0x11, above the protected range, so a program can still
    // clear it.
    if (crtc_.verticalRetraceEnd.protect() && crtcIndex_ <= CrtcRegisters::kLastProtected) {
        // The protect bit spares bit 4 of the overflow register (line compare bit 8), as on
        // the hardware; everything else of registers 0..7 keeps its value.
        if (crtcIndex_ != 0x07) {
            return;
        }
        constexpr uint8_t kSpared = OverflowRegister::kLineCompareBit8Mask;
        // Only bit 4 is taken from the new value: an overflow of 0x1F written with 0x00 becomes
        // 0x0F.
        r->value = static_cast<uint8_t>((r->value & ~kSpared) | (value & kSpared));
    } else {
        r->value = value;
    }
    // Registers 0x0A to 0x0F hold the cursor and the start address, which the geometry does not
    // use. Skipping the refresh keeps frequent scrolling and cursor moves cheap; a new start
    // address waits for latchStartAddress.
    const bool addressOnly = crtcIndex_ >= 0x0A && crtcIndex_ <= 0x0F;
    if (!addressOnly) {
        updateGeometry(nowNs);
    }
}

void Vga::writeGraphicsPort(uint16_t port, uint8_t value, uint64_t nowNs)
{
    if (port == port::kGraphicsIndex) {
        graphicsIndex_ = value;
        return;
    }
    RegisterByte* r = graphics_.at(graphicsIndex_);
    if (r == nullptr) {
        return;
    }
    r->value = value;
    updateWritePath();
    // Of the graphics controller only the miscellaneous register (text or graphics) reaches the
    // scan-out; the rest steer the memory path, and the bit mask is written for every column.
    if (r == &graphics_.miscellaneous) {
        updateGeometry(nowNs);
    }
}

void Vga::writeAttributePort(uint8_t value, uint64_t nowNs)
{
    // One port takes index and data in turn. Six bits of the index are kept: five select the
    // register, and the sixth is the palette address source that scanOut tests.
    if (!attributeExpectsData_) {
        attributeIndex_ = static_cast<uint8_t>(value & 0x3F);
        attributeExpectsData_ = true;
        return;
    }
    // The turn passes back to the index even if the selected register does not exist, so a stray
    // write cannot put later pairs out of step.
    attributeExpectsData_ = false;
    if (RegisterByte* r = attribute_.at(static_cast<uint8_t>(attributeIndex_ & 0x1F))) {
        r->value = value;
        updateGeometry(nowNs);
    }
}

void Vga::writeDacPort(uint16_t port, uint8_t value)
{
    switch (port) {
    case port::kDacPelMask:
        // The mask is applied when the colour table is built, so changing it means rebuilding all
        // 256 entries.
        pelMask_ = value;
        updateAllColours();
        break;
    case port::kDacReadIndex:
        // Reading and writing keep separate positions. Setting an index restarts its own colour at
        // red and leaves the other position alone.
        dacReadIndex_ = value;
        dacReadComponent_ = 0;
        dacReading_ = true;
        break;
    case port::kDacWriteIndex:
        dacWriteIndex_ = value;
        dacWriteComponent_ = 0;
        dacReading_ = false;
        break;
    default: writeDacData(value); break;
    }
}

void Vga::writeDacData(uint8_t value)
{
    // The red, green and blue bytes collect in a latch and reach the DAC together on the third
    // write, so a half-written colour is never shown.
    dacLatch_[dacWriteComponent_] = static_cast<uint8_t>(value & 0x3F);
    if (++dacWriteComponent_ < 3) {
        return;
    }
    dacWriteComponent_ = 0;
    std::copy(std::begin(dacLatch_), std::end(dacLatch_), dac_[dacWriteIndex_]);
    // The colour must be updated before the index moves on. The step lets a program load
    // consecutive entries after setting the index once.
    updateColour(dacWriteIndex_);
    ++dacWriteIndex_;
}

uint8_t Vga::readDacData()
{
    const uint8_t value = dac_[dacReadIndex_][dacReadComponent_];
    // After blue the position moves to the next entry's red, so a run of entries can be read after
    // one index write.
    if (++dacReadComponent_ == 3) {
        dacReadComponent_ = 0;
        ++dacReadIndex_;
    }
    return value;
}

void Vga::updateColour(uint8_t entry)
{
    // With a full mask, a pixel value uses the DAC entry of the same number, so one table entry is
    // enough. With another mask several values share an entry: under 0x0F, entry 1 serves 0x01,
    // 0x11 and on to 0xF1.
    if (pelMask_ == 0xFF) {
        colour32_[entry] = scaledColour(dac_[entry]);
        return;
    }
    updateAllColours();
}

void Vga::updateAllColours()
{
    for (unsigned i = 0; i < 256; ++i) {
        colour32_[i] = scaledColour(dac_[i & pelMask_]);
    }
}

// ---- timing -----------------------------------------------------------------------------------

void Vga::updateGeometry(uint64_t nowNs)
{
    // Works out the geometry, the reported timing and the beam timing together from the same
    // registers, so the three agree. Many registers hold a count less a fixed amount, which is
    // added back here.
    const OverflowRegister& overflow = crtc_.overflow;
    const MaximumScanLineRegister& maxScan = crtc_.maximumScanLine;

    // Clock selects 2 and 3 (external, reserved) have no oscillator fitted here; they run on
    // the 25.175 MHz one rather than on nothing.
    uint32_t clockHz = misc_.clockSelect() == 1 ? kDotClock1Hz : kDotClock0Hz;
    if (sequencer_.clockingMode.dotClockHalved()) {
        clockHz /= 2;
    }
    const uint32_t charDots = sequencer_.clockingMode.eightDotCharacters() ? 8 : 9;
    // A register value of 0x5F means 100 character clocks, or 800 dots with eight-dot characters.
    // The added 5 also keeps the total above zero for the divisions below.
    const uint32_t horizontalTotal = crtc_.horizontalTotal.value + 5u;
    const uint32_t displayedChars =
        std::min<uint32_t>(crtc_.horizontalDisplayEnd.value + 1u, horizontalTotal);

    // Bits 8 and 9 live in the overflow register: 0xBF with bit 8 set is 447, which makes 449
    // lines.
    const uint32_t verticalTotal = (crtc_.verticalTotal.value | (overflow.verticalTotalBit8() << 8) |
                                    (overflow.verticalTotalBit9() << 9)) +
                                   2u;
    const uint32_t displayEnd = (crtc_.verticalDisplayEnd.value | (overflow.verticalDisplayEndBit8() << 8) |
                                 (overflow.verticalDisplayEndBit9() << 9)) +
                                1u;
    // The display cannot last longer than the frame, whatever the registers say.
    const uint32_t displayedLines = std::min(displayEnd, verticalTotal);

    // A retrace start at or past the vertical total never comes on the hardware, and a program
    // waiting for it would wait forever: it is put on the last line of the frame instead.
    uint32_t retraceStart = crtc_.verticalRetraceStart.value | (overflow.verticalRetraceStartBit8() << 8) |
                            (overflow.verticalRetraceStartBit9() << 9);
    retraceStart = std::min(retraceStart, verticalTotal - 1);
    // Retrace ends on the first later line whose low four bits match the end register.
    uint32_t retraceLines = (crtc_.verticalRetraceEnd.verticalRetraceEnd() - retraceStart) & 0x0Fu;
    if (retraceLines == 0) {
        retraceLines = 16;
    }
    // A retrace is cut off at the end of the frame and does not run on into the next one.
    uint32_t retraceEnd = std::min(retraceStart + retraceLines, verticalTotal);
    if (retraceStart == 0 && retraceEnd == verticalTotal) {
        // Retrace all frame long would leave the bit stuck: keep one line of display.
        retraceEnd = verticalTotal - 1;
    }

    uint32_t scanLinesPerRow = maxScan.maximumScanLine() + 1u;
    if (maxScan.doubleScan()) {
        scanLinesPerRow *= 2;
    }
    // The address counter steps in words unless told otherwise. Doubleword addressing is tested
    // first and so wins over byte mode.
    uint32_t addressSize = 2;
    if (crtc_.underlineLocation.doublewordAddressing()) {
        addressSize = 4;
    } else if (crtc_.crtcModeControl.byteMode()) {
        addressSize = 1;
    }

    ScanGeometry g;
    g.charHeight = maxScan.maximumScanLine() + 1u;
    g.charDots = charDots;
    g.scanLinesPerRow = scanLinesPerRow;
    g.addressSize = addressSize;
    // The offset register counts pairs of address units: 40 gives 80 bytes a row in byte mode and
    // 320 with doublewords.
    g.rowPitch = 2u * crtc_.offset.value * addressSize;
    g.chained = sequencer_.memoryMode.chain4();
    g.blanked = sequencer_.clockingMode.screenOff();
    // The text test comes first, so the attribute controller's 256-colour bit counts only in
    // graphics modes.
    if (!graphics_.miscellaneous.alphanumericDisable()) {
        // A text row is a character row: the maximum scan line counts its lines, and each scan
        // line is a row of pixels (two with double scan).
        g.pixelMode = ScanGeometry::PixelMode::Text;
        g.width = static_cast<int>(displayedChars * charDots);
        g.scanLinesPerRow = maxScan.doubleScan() ? 2u : 1u;
    } else if (attribute_.modeControl.eightBitColor()) {
        g.pixelMode = ScanGeometry::PixelMode::Packed256;
        // A character clock yields four pixels here, so 80 of them make a row of 320.
        g.width = static_cast<int>(displayedChars * 4);
    } else {
        g.pixelMode = ScanGeometry::PixelMode::Planar16;
        g.width = static_cast<int>(displayedChars * 8);
    }
    // The height is in pixel rows, not scan lines: 400 lines at two a row make 200. Lines left
    // over at the end do not make a row.
    g.height = static_cast<int>(displayedLines / g.scanLinesPerRow);
    // Below the line compare line the display starts again at address 0 (to the row here).
    const uint32_t lineCompare =
        crtc_.lineCompare.value | (overflow.lineCompareBit8() << 8) | (maxScan.lineCompareBit9() << 9);
    // A split row equal to the height means no split, since no row reaches it.
    g.splitRow = g.height;
    // The split starts on the line after the compare line, rounded up to a whole row. With two
    // lines a row, a compare value of 299 splits at row 150 and 300 splits at row 151.
    if (lineCompare + 1 < displayedLines) {
        g.splitRow =
            std::min(g.height, static_cast<int>((lineCompare + g.scanLinesPerRow) / g.scanLinesPerRow));
    }
    geometry_ = g;

    DisplayTiming t;
    t.dotClockHz = clockHz;
    t.dotsPerLine = static_cast<int>(horizontalTotal * charDots);
    t.linesPerFrame = static_cast<int>(verticalTotal);
    t.displayedLines = static_cast<int>(displayedLines);
    t.retraceStartLine = static_cast<int>(retraceStart);
    t.retraceEndLine = static_cast<int>(retraceEnd);
    t.scanLinesPerRow = static_cast<int>(g.scanLinesPerRow);
    t.width = g.width;
    t.height = g.height;
    t.pitchBytes = static_cast<int>(g.rowPitch);
    t.chained = g.chained;
    // A 25.175 MHz clock with 800 dots a line gives about 31.47 kHz, and 449 lines then give about
    // 70 frames a second.
    t.lineRateHz = static_cast<double>(clockHz) / t.dotsPerLine;
    t.frameRateHz = t.lineRateHz / verticalTotal;
    timing_ = t;

    BeamTiming b;
    b.dotClockHz = clockHz;
    b.dotsPerLine = horizontalTotal * charDots;
    b.linesPerFrame = verticalTotal;
    // The beam counts dots, not pixels, so this is not the picture width: in 256-colour modes a
    // row of 320 pixels takes 640 dots with eight-dot characters.
    b.displayDots = displayedChars * charDots;
    b.displayLines = displayedLines;
    b.retraceStart = retraceStart;
    b.retraceEnd = retraceEnd;
    // The beam is given the time of the register write, so the new timing applies from that
    // moment.
    beam_.retune(b, nowNs);
}

bool Vga::advanceTo(uint64_t nowNs)
{
    // The sync time and the frame count must move together, because nextBlinkNs counts the coming
    // retraces from this time.
    syncedNs_ = nowNs;
    const uint64_t started = beam_.takeRetraceStarts(nowNs);
    frames_ += started;
    // Several retraces may have started since the last call; all are counted, but the answer says
    // only whether there was at least one.
    return started != 0;
}

void Vga::latchStartAddress()
{
    // The scan-out uses this copy, not the registers, so a new start address does not move the
    // picture until it is latched. Both halves are taken at once.
    latchedStart_ = static_cast<uint16_t>((crtc_.startAddressHigh.value << 8) | crtc_.startAddressLow.value);
}

}   // namespace platform
