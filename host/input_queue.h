#pragma once
// Input from the window's thread to the machine's. The window notes each event as the host's
// window system hands it over; the machine's thread takes them all in order where the machine
// accepts input (while the processor waits and at each frame boundary), so that however the
// window's thread is held up (a present that waits for the host display), nothing is lost and
// nothing is held back longer than that.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {
class Machine;
}

namespace host {

class RunStats;

struct InputEvent {
    enum class Kind : uint8_t { Key, MouseMotion, MouseButtons, Joystick };
    Kind kind = Kind::Key;
    uint8_t scanCode = 0;   // Key: one set-1 byte
    int dx = 0;             // MouseMotion: mickeys
    int dy = 0;
    uint16_t buttons = 0;   // MouseButtons: bit 0 left, 1 right, 2 middle
    bool present = false;   // Joystick
    double x = 0.0;         // Joystick axes, -1.0 .. 1.0
    double y = 0.0;
    uint64_t hostNs = 0;   // when the window system handed the event over (steady clock)
};

class InputQueue {
public:
    void push(const InputEvent& event);

    // Hands every waiting event to the machine, oldest first, noting each in stats when given;
    // returns how many.
    size_t deliver(platform::Machine& machine, RunStats* stats = nullptr);

    // The machine's thread sleeps until the steady clock reaches deadlineNs or an event arrives.
    void waitUntil(uint64_t deadlineNs);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<InputEvent> waiting_;
    std::vector<InputEvent> taken_;   // the machine's thread's copy, kept for its storage
};

// The steady clock both threads read, in nanoseconds.
uint64_t steadyNs();

}   // namespace host
