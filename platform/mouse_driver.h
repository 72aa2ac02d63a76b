#pragma once
// The mouse driver behind interrupt 0x33: reset, show and hide the cursor, buttons and
// position, motion counts. Without a mouse no driver is loaded and a call changes nothing.

#include <cstdint>

#include "platform/pc.h"

namespace platform {

class MouseDriver {
public:
    void setPresent(bool present) { present_ = present; }
    void motion(int dxMickeys, int dyMickeys);
    void setButtons(uint16_t buttons) { buttons_ = buttons; }
    void call(Registers& regs);

    int cursorLevel() const { return cursorLevel_; }

private:
    static constexpr int kWidth = 640;   // the virtual screen the position moves on
    static constexpr int kHeight = 200;
    static constexpr uint16_t kButtonCount = 3;

    bool present_ = false;
    int32_t countX_ = 0;   // mickeys since the last function 11
    int32_t countY_ = 0;
    int32_t positionX_ = kWidth / 2;
    int32_t positionY_ = kHeight / 2;
    int32_t halfMickeyY_ = 0;   // two vertical mickeys move the position one pixel
    uint16_t buttons_ = 0;
    int cursorLevel_ = -1;   // 0 shown, below 0 hidden
};

}   // namespace platform
