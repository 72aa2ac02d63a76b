// The picture the VGA sends to the monitor, read from display memory as the CRT controller
// walks it: one row of memory addresses per pixel row, at the start address latched at the
// last vertical retrace.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/vga.h"

namespace platform {

uint32_t Vga::rowAddress(int row) const
{
    // Below the split the address counter starts again from 0.
    const bool split = row >= geometry_.splitRow;
    const uint32_t start = split ? 0u : static_cast<uint32_t>(latchedStart_) * geometry_.addressSize;
    const uint32_t rowsIn = static_cast<uint32_t>(split ? row - geometry_.splitRow : row);
    return (start + rowsIn * geometry_.rowPitch) & 0xFFFFu;
}

void Vga::scanPacked(Picture& picture) const
{
    // A character clock fetches one byte from each plane at the memory address and sends the
    // four as four pixels. Chain-4 stores keep CPU offset o in plane o & 3 at offset o, so there
    // plane k is read at the address plus k.
    const uint32_t groups = static_cast<uint32_t>(picture.width) / 4;
    const uint32_t stride = geometry_.addressSize;
    const uint32_t planeShift = geometry_.chained ? 1 : 0;
    const uint32_t* colours = colour32_.data();
    const auto& planes = planes_;
    for (int row = 0; row < picture.height; ++row) {
        const uint32_t base = rowAddress(row);
        uint32_t* out = picture.rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(picture.width);
        const uint32_t last = base + (groups - 1) * stride + 3 * planeShift;
        if (last < kPlaneSize) {
            const uint8_t* p0 = planes[0].data() + base;
            const uint8_t* p1 = planes[1].data() + base + planeShift;
            const uint8_t* p2 = planes[2].data() + base + 2 * planeShift;
            const uint8_t* p3 = planes[3].data() + base + 3 * planeShift;
            for (uint32_t i = 0; i < groups; ++i) {
                const uint32_t a = i * stride;
                out[0] = colours[p0[a]];
                out[1] = colours[p1[a]];
                out[2] = colours[p2[a]];
                out[3] = colours[p3[a]];
                out += 4;
            }
            continue;
        }
        // The row runs over the end of the 64 KB: the address counter wraps.
        for (uint32_t i = 0; i < groups; ++i) {
            const uint32_t a = base + i * stride;
            for (uint32_t k = 0; k < 4; ++k) {
                out[k] = colours[planes[k][(a + k * planeShift) & 0xFFFFu]];
            }
            out += 4;
        }
    }
}

void Vga::attributeColours(uint32_t (&colours)[16]) const
{
    // A 4-bit colour passes the colour plane enable mask and the attribute palette; the palette
    // entry, with the colour select register's high bits, indexes the DAC.
    const uint8_t planeEnable = static_cast<uint8_t>(attribute_.colorPlaneEnable.value & 0x0F);
    const uint8_t colorSelect = attribute_.colorSelect.value;
    const bool bits54 = attribute_.modeControl.paletteBits54Select();
    for (unsigned i = 0; i < 16; ++i) {
        const uint8_t entry = attribute_.palette[i & planeEnable].value;
        const uint8_t dacIndex = bits54 ? static_cast<uint8_t>((entry & 0x0F) | ((colorSelect & 0x0F) << 4))
                                        : static_cast<uint8_t>((entry & 0x3F) | ((colorSelect & 0x0C) << 4));
        colours[i] = colour32_[dacIndex];
    }
}

void Vga::scanPlanar(Picture& picture) const
{
    // 16 colours: one bit of each plane per pixel, through the attribute palette.
    const uint32_t chars = static_cast<uint32_t>(picture.width) / 8;
    uint32_t paletteColour[16] = {};
    attributeColours(paletteColour);
    const auto& planes = planes_;
    for (int row = 0; row < picture.height; ++row) {
        const uint32_t base = rowAddress(row);
        uint32_t* out = picture.rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(picture.width);
        for (uint32_t c = 0; c < chars; ++c) {
            const uint32_t a = (base + c * geometry_.addressSize) & 0xFFFFu;
            const uint32_t b0 = planes[0][a], b1 = planes[1][a], b2 = planes[2][a], b3 = planes[3][a];
            for (int bit = 7; bit >= 0; --bit) {
                const uint32_t index = ((b0 >> bit) & 1u) | (((b1 >> bit) & 1u) << 1) |
                                       (((b2 >> bit) & 1u) << 2) | (((b3 >> bit) & 1u) << 3);
                *out++ = paletteColour[index];
            }
        }
    }
}

void Vga::scanText(Picture& picture) const
{
    // Each character clock fetches the character code from plane 0 and its attribute from plane
    // 1 at the memory address, and the code's glyph row from the font in plane 2: 32 bytes a
    // character, one a scan line, bit 7 leftmost. The attribute's low nibble is the foreground,
    // its high nibble the background (bit 7 the blink bit when blinking is enabled).
    uint32_t colours[16] = {};
    attributeColours(colours);
    const ScanGeometry& g = geometry_;
    const uint32_t dots = g.charDots;
    const uint32_t columns = static_cast<uint32_t>(picture.width) / dots;
    const AttributeModeControlRegister& modeControl = attribute_.modeControl;
    const bool blinkEnable = modeControl.blinkEnable();
    const bool lineGraphics = modeControl.lineGraphicsEnable();
    // Blinking characters show for 16 frames and hide for 16; the cursor blinks twice as fast.
    const bool blinkShown = (frames_ / (2 * kCursorBlinkFrames)) % 2 == 0;
    const bool cursorShown = !crtc_.cursorStart.cursorDisable() && (frames_ / kCursorBlinkFrames) % 2 == 0;
    const uint32_t cursorFirst = crtc_.cursorStart.cursorScanLineStart();
    const uint32_t cursorLast = crtc_.cursorEnd.cursorScanLineEnd();
    const uint32_t cursorAddress =
        ((static_cast<uint32_t>(crtc_.cursorLocationHigh.value) << 8 | crtc_.cursorLocationLow.value) *
         g.addressSize) &
        0xFFFFu;
    const uint32_t mapA = sequencer_.characterMapSelect.mapAOffset();
    const uint32_t mapB = sequencer_.characterMapSelect.mapBOffset();
    const auto& planes = planes_;
    for (int y = 0; y < picture.height; ++y) {
        // Below the split the address counter and the row scan counter start again from 0.
        const bool split = y >= g.splitRow;
        const uint32_t linesIn = static_cast<uint32_t>(split ? y - g.splitRow : y);
        const uint32_t charRow = linesIn / g.charHeight;
        const uint32_t line = linesIn % g.charHeight;
        const uint32_t start = split ? 0u : static_cast<uint32_t>(latchedStart_) * g.addressSize;
        const uint32_t base = start + charRow * g.rowPitch;
        uint32_t* out = picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t a = (base + c * g.addressSize) & 0xFFFFu;
            const uint8_t code = planes[0][a];
            const uint8_t attr = planes[1][a];
            const uint32_t font = (attr & 0x08) != 0 ? mapA : mapB;
            uint32_t glyph = planes[2][(font + code * 32u + line) & 0xFFFFu];
            if (blinkEnable && (attr & 0x80) != 0 && !blinkShown) {
                glyph = 0;
            }
            if (cursorShown && a == cursorAddress && line >= cursorFirst && line <= cursorLast) {
                glyph = 0x1FF;
            } else if (dots == 9) {
                // The ninth dot repeats the eighth for the line-drawing characters, so that
                // their lines join; for every other character it is background.
                const bool repeat = lineGraphics && code >= 0xC0 && code <= 0xDF;
                glyph = (glyph << 1) | (repeat ? (glyph & 1u) : 0u);
            }
            const uint32_t fg = colours[attr & 0x0F];
            const uint32_t bg = colours[blinkEnable ? (attr >> 4) & 0x07 : attr >> 4];
            for (int bit = static_cast<int>(dots) - 1; bit >= 0; --bit) {
                *out++ = ((glyph >> bit) & 1u) != 0 ? fg : bg;
            }
        }
    }
}

namespace {

template <typename T>
void appendBytes(std::vector<uint8_t>& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

}   // namespace

void Vga::textScanState(std::vector<uint8_t>& out) const
{
    out.clear();
    const ScanGeometry& g = geometry_;
    appendBytes(out, g.pixelMode);
    for (const auto field : {g.width, g.height, g.splitRow}) {
        appendBytes(out, field);
    }
    for (const auto field : {g.scanLinesPerRow, g.charHeight, g.charDots, g.addressSize, g.rowPitch}) {
        appendBytes(out, field);
    }
    appendBytes(out, g.chained);
    appendBytes(out, g.blanked);
    appendBytes(out, sequencer_);
    appendBytes(out, crtc_);
    appendBytes(out, attribute_);
    appendBytes(out, colour32_);
    appendBytes(out, latchedStart_);
    const uint8_t state[] = {static_cast<uint8_t>(attributeIndex_ & kPaletteAddressSource),
                             static_cast<uint8_t>((frames_ / (2 * kCursorBlinkFrames)) % 2),
                             static_cast<uint8_t>((frames_ / kCursorBlinkFrames) % 2)};
    appendBytes(out, state);
}

bool Vga::textPictureUnchanged() const
{
    if (lastTextState_.empty() || geometry_.pixelMode != ScanGeometry::PixelMode::Text) {
        return false;
    }
    // The registers and phases first: a blink changes nothing else.
    textScanState(textState_);
    if (textState_ != lastTextState_) {
        return false;
    }
    for (size_t plane = 0; plane < 3; ++plane) {
        if (std::memcmp(planes_[plane].data(), lastTextPlanes_.data() + plane * kPlaneSize, kPlaneSize) !=
            0) {
            return false;
        }
    }
    return true;
}

uint64_t Vga::nextBlinkNs() const
{
    // frames_ counts the retraces up to the last sync; the ones after it come in turn.
    uint64_t t = syncedNs_;
    for (uint64_t k = kCursorBlinkFrames - frames_ % kCursorBlinkFrames; k > 0; --k) {
        t = beam_.nextRetraceStartNs(t);
    }
    return t;
}

void Vga::scanOut(Picture& picture) const
{
    lastTextState_.clear();
    if (geometry_.width <= 0 || geometry_.height <= 0) {
        picture.width = 0;
        picture.height = 0;
        picture.rgb.clear();
        return;
    }
    picture.width = geometry_.width;
    picture.height = geometry_.height;
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    if (geometry_.blanked) {
        std::fill(picture.rgb.begin(), picture.rgb.end(), 0u);
        return;
    }
    if ((attributeIndex_ & kPaletteAddressSource) == 0) {
        // While the processor owns the palette the display shows the border colour.
        std::fill(picture.rgb.begin(), picture.rgb.end(), colour32_[attribute_.overscanColor.value]);
        return;
    }
    switch (geometry_.pixelMode) {
    case ScanGeometry::PixelMode::Text:
        scanText(picture);
        textScanState(lastTextState_);
        lastTextPlanes_.resize(3 * kPlaneSize);
        for (size_t plane = 0; plane < 3; ++plane) {
            std::memcpy(lastTextPlanes_.data() + plane * kPlaneSize, planes_[plane].data(), kPlaneSize);
        }
        break;
    case ScanGeometry::PixelMode::Packed256: scanPacked(picture); break;
    case ScanGeometry::PixelMode::Planar16: scanPlanar(picture); break;
    }
}

}   // namespace platform
