/*
 * Host motion feeds both a clamped screen position and separate saturating counts, and the program
 * later reads either through the register block, chosen by AX.
 */
#include "platform/mouse_driver.h"

#include <algorithm>

namespace platform {

namespace {

// The counts saturate at the ends of their 16-bit range rather than wrapping into the opposite
// direction.
int32_t saturated(int32_t value)
{
    return std::clamp<int32_t>(value, INT16_MIN, INT16_MAX);
}

}   // namespace

void MouseDriver::motion(int dxMickeys, int dyMickeys)
{
    // Bounding the input first keeps the 32-bit sums below from overflowing.
    dxMickeys = saturated(dxMickeys);
    dyMickeys = saturated(dyMickeys);
    countX_ = saturated(countX_ + dxMickeys);
    countY_ = saturated(countY_ + dyMickeys);
    positionX_ = std::clamp(positionX_ + dxMickeys, 0, kWidth - 1);
    // The odd mickey carries over with its sign: 3 moves one pixel and leaves 1, so 1 more moves
    // another.
    halfMickeyY_ += dyMickeys;
    positionY_ = std::clamp(positionY_ + halfMickeyY_ / 2, 0, kHeight - 1);
    halfMickeyY_ %= 2;
}

void MouseDriver::call(Registers& regs)
{
    if (!present_) {
        return;
    }
    switch (regs.ax) {
    case 0x0000:
        regs.ax = 0xFFFF;
        regs.bx = kButtonCount;
        cursorLevel_ = -1;
        positionX_ = kWidth / 2;
        positionY_ = kHeight / 2;
        break;
    // Capped at 0, so one hide undoes any number of shows.
    case 0x0001: cursorLevel_ = std::min(cursorLevel_ + 1, 0); break;
    case 0x0002: --cursorLevel_; break;
    case 0x0003:
        regs.bx = buttons_;
        regs.cx = static_cast<uint16_t>(positionX_);
        regs.dx = static_cast<uint16_t>(positionY_);
        break;
    case 0x000B:
        // Negative counts go out as two's complement: -5 reads 0xFFFB.
        regs.cx = static_cast<uint16_t>(countX_);
        regs.dx = static_cast<uint16_t>(countY_);
        countX_ = 0;
        countY_ = 0;
        break;
    default: break;
    }
}

}   // namespace platform
