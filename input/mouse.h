/*
 * Declares the one mouse object a program may hold: construction resets the driver and sets the
 * flags that the reads check, and destruction hides the cursor if the mouse was active.
 */
#pragma once
// The mouse, through the driver's interrupt 0x33.

#include <cstdint>

#include "platform/pc.h"

class Mouse {
public:
    Mouse();
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    bool present() const { return (flags_ & kPresent) != 0; }
    bool active() const { return (flags_ & kActive) != 0; }
    void readMotion(int16_t& mx, int16_t& my);
    uint16_t readButtons();

    static uint16_t instances;

private:
    static constexpr uint8_t kPresent = 1;
    static constexpr uint8_t kActive = 2;
    void callDriver();

    platform::Registers regs{};
    uint8_t flags_ = 0;
};
