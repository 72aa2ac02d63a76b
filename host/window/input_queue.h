#pragma once
// Input from the window's thread to the machine's. The window notes each event as the host's
// window system hands it over; the machine's thread takes them all in order where the machine
// accepts input (while the processor waits and at each frame boundary), so that however the
// window's thread is held up (a present that waits for the host display), nothing is lost and
// nothing is held back longer than that.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/shared/clock.h"
#include "host/shared/script.h"

namespace host {

struct InputEvent {
    // Screenshot: F12 during the walk, for the machine to take the picture at the next frame's
    // start, the moment at which the replay runner takes its pictures.
    enum class Kind : uint8_t { Key, MouseMotion, MouseButtons, Joystick, Screenshot };
    Kind kind = Kind::Key;
    uint8_t scanCode = 0;   // Key: one set-1 byte
    int dx = 0;             // MouseMotion: mickeys
    int dy = 0;
    uint16_t buttons = 0;   // MouseButtons: bit 0 left, 1 right, 2 middle
    bool present = false;   // Joystick
    double x = 0.0;         // Joystick axes, -1.0 .. 1.0
    double y = 0.0;
    uint64_t hostNs = 0;   // when the window system handed the event over (steadyNs)
};

class InputQueue {
public:
    void push(const InputEvent& event);

    // Moves every waiting event into events (emptied first), oldest first.
    void take(std::vector<InputEvent>& events);

    // The machine's thread sleeps until steadyNs() reaches deadlineNs or an event arrives.
    void waitUntil(uint64_t deadlineNs);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<InputEvent> waiting_;
};

// What the window's input has set so far, for the events that follow.
struct InputState {
    uint16_t buttons = 0;   // a script's mouse event carries the buttons with its motion
    bool stick = false;     // a stick has been there
};

// The event as a replay script writes it, so that the window's input reaches the machine, and a
// recording, the way a script's does. A script has no event for a missing stick: a window that
// never had one gives none (the run has no stick, as a script without one), and a stick unplugged
// is centred.
std::optional<ScriptEvent> scriptEventOf(const InputEvent& event, InputState& state);

}   // namespace host
