/*
 * Turns host events into script events, with InputState carrying what one event must remember for
 * the next.
 */
#include "host/shared/host_input.h"

#include <cmath>

#include "host/shared/frame_input.h"

namespace host {

std::optional<ScriptEvent> scriptEventOf(const InputEvent& e, InputState& state)
{
    ScriptEvent s;
    switch (e.kind) {
    case InputEvent::Kind::Key: return keyByteEvent(e.scanCode);
    case InputEvent::Kind::MouseMotion:
        s.kind = ScriptEvent::Kind::Mouse;
        s.dx = e.dx;
        s.dy = e.dy;
        s.buttons = state.buttons;
        return s;
    case InputEvent::Kind::MouseButtons:
        state.buttons = e.buttons;
        s.kind = ScriptEvent::Kind::Mouse;
        s.buttons = state.buttons;
        return s;
    case InputEvent::Kind::Joystick:
        // Until a stick has been present its absence is no event; afterwards absence becomes a Joy
        // event at 0, 0.
        if (!e.present && !state.stick) {
            return std::nullopt;
        }
        state.stick = true;
        s.kind = ScriptEvent::Kind::Joy;
        s.x = e.present ? e.x : 0.0;
        s.y = e.present ? e.y : 0.0;
        return s;
    case InputEvent::Kind::Screenshot: return std::nullopt;
    }
    return std::nullopt;
}

int mickeys(int motion, double sensitivity, double& rest)
{
    // Motion 3 at sensitivity 0.5 returns 1 and leaves 0.5; the same again makes 2.0 and returns
    // 2. Truncating towards zero treats both directions alike.
    rest += motion * sensitivity;
    const double whole = std::trunc(rest);
    rest -= whole;
    return static_cast<int>(whole);
}

}   // namespace host
