#pragma once
// Replay scripts: one input event per line, each tied to the frame whose movePlayer sees it.
//
//   <frame> key down <code>           make code
//   <frame> key up <code>             break code
//   <frame> key tap <code>            make then break, between the same two frames
//   <frame> mouse <dx> <dy> <buttons> motion in mickeys, button bits as driver function 3
//   <frame> joy <x> <y>               axis positions -1.0 .. 1.0, held until the next joy event
//
// Codes are hex (0x48) or a key name; blank lines and # comments are ignored.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ScriptEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, KeyTap, Mouse, Joy };
    Kind kind = Kind::KeyTap;
    uint32_t frame = 0;
    uint8_t code = 0;       // key events
    int dx = 0, dy = 0;     // mouse
    uint16_t buttons = 0;   // mouse
    double x = 0, y = 0;    // joy
};

struct Script {
    std::vector<ScriptEvent> events;   // in frame order, file order within a frame
    bool usesJoystick = false;
};

struct ScriptError {
    int line;
    std::string what;
};

// Parses a whole script; the first bad line gives its number and what is wrong.
std::optional<Script> parseScript(std::istream& in, ScriptError& error);

// The set-1 make code of a key name ("esc", "up", ..., "period"), if it is one.
std::optional<uint8_t> keyNameCode(const std::string& name);

}   // namespace host
