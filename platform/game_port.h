#pragma once
// The game port at 0x201: a write fires the four one-shots, and each read counts them down.
// The bit of an axis stays 1 for a number of reads that grows with the stick's position along
// it. Joystick B is never connected: its bits, like all four without a stick, never fall.

#include <cstdint>

namespace platform {

class GamePort {
public:
    void setJoystick(bool present, double x, double y);
    void trigger();
    uint8_t read();

    static uint32_t readsFor(double position);   // -1.0 .. 1.0

private:
    static constexpr uint32_t kFewestReads = 30;
    static constexpr uint32_t kMostReads = 1000;
    static constexpr uint8_t kButtonsUp = 0xF0;

    bool present_ = false;
    double x_ = 0.0;
    double y_ = 0.0;
    uint32_t remaining_[2] = {};   // A-x, A-y
};

}   // namespace platform
