#pragma once
// Input as a front end takes it from its host (the window system, the browser), on its way to
// FrameInput: one event of a key byte, mouse motion in mickeys, the buttons or the stick.

#include <cstdint>
#include <optional>

#include "host/shared/script.h"

namespace host {

struct InputEvent {
    // Screenshot: a picture asked for during the walk (F12 in the window), for the machine to take
    // at the next frame's start, the moment at which the replay runner takes its pictures.
    enum class Kind : uint8_t { Key, MouseMotion, MouseButtons, Joystick, Screenshot };
    Kind kind = Kind::Key;
    uint8_t scanCode = 0;   // Key: one set-1 byte
    int dx = 0;             // MouseMotion: mickeys
    int dy = 0;
    uint16_t buttons = 0;   // MouseButtons: bit 0 left, 1 right, 2 middle
    bool present = false;   // Joystick
    double x = 0.0;         // Joystick axes, -1.0 .. 1.0
    double y = 0.0;
    uint64_t hostNs = 0;   // when the host handed the event over (steadyNs)
};

// What a front end's input has set so far, for the events that follow.
struct InputState {
    uint16_t buttons = 0;   // a script's mouse event carries the buttons with its motion
    bool stick = false;     // a stick has been there
};

// The event as a replay script writes it, so that a front end's input reaches the machine, and
// a recording, the way a script's does. A script has no event for a missing stick: a front end
// that never had one gives none (the run has no stick, as a script without one), and a stick unplugged
// is centred.
std::optional<ScriptEvent> scriptEventOf(const InputEvent& event, InputState& state);

// Whole mickeys of a host motion times the sensitivity; the fraction stays in rest for the next
// motion, so that slow movements add up instead of being lost.
int mickeys(int motion, double sensitivity, double& rest);

}   // namespace host
