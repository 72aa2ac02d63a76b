#pragma once
// The keyboard controller and the interrupt controller's share of it: scan codes from the host
// wait in a queue and go to port 0x60 one at a time, each raising IRQ 1; the next waits until
// the previous interrupt has been ended.

#include <cstdint>
#include <deque>

namespace platform {

class KeyboardController {
public:
    void deliver(uint8_t scanCode) { pending_.push_back(scanCode); }
    bool hasPending() const { return !pending_.empty(); }
    // Moves the next scan code into the data port.
    uint8_t raise();

    uint8_t data() const { return data_; }
    uint8_t systemControlB() const { return systemControlB_; }
    void writeSystemControlB(uint8_t value) { systemControlB_ = value; }

private:
    std::deque<uint8_t> pending_;
    uint8_t data_ = 0;
    uint8_t systemControlB_ = 0;
};

// The master interrupt controller as far as IRQ 1 needs it.
struct InterruptController {
    static constexpr uint8_t kKeyboardIrqBit = 0x02;
    static constexpr uint8_t kSpecificEoiIrq1 = 0x61;
    uint8_t inService = 0;
    uint8_t mask = 0;

    void command(uint8_t value);
};

}   // namespace platform
