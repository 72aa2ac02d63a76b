/*
 * Reads a replay script line by line into ScriptEvents and returns them sorted by frame. Each line
 * is stripped of its comment, split at white space and checked word by word; the first bad line
 * ends the parse with its number and a reason. The token helpers demand that the whole token is
 * used up and hand back a value only on success.
 */
#include "host/script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// Make codes, with bit 7 clear; whether a key goes down or up is told by the event's kind, not by
// its code.
struct KeyName {
    const char* name;
    uint8_t code;
};

// clang-format off
constexpr KeyName kKeyNames[] = {
    {"esc", 0x01},      {"up", 0x48},      {"down", 0x50},    {"left", 0x4B},
    {"right", 0x4D},    {"home", 0x47},    {"end", 0x4F},     {"pgup", 0x49},
    {"pgdn", 0x51},     {"pad5", 0x4C},    {"padminus", 0x4A}, {"padplus", 0x4E},
    {"f", 0x21},        {"s", 0x1F},       {"h", 0x23},       {"j", 0x24},
    {"comma", 0x33},    {"period", 0x34},
};
// clang-format on

bool parseInteger(const std::string& token, long minimum, long maximum, long& value)
{
    // strtol would read an empty token as 0 and stop at its terminator, which the checks below
    // would let through.
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(token.c_str(), &end, 10);
    // errno catches numbers too large for a long, and *end catches trailing text such as the x in
    // "12x".
    if (errno != 0 || *end != '\0' || v < minimum || v > maximum) {
        return false;
    }
    value = v;
    return true;
}

bool parseAxis(const std::string& token, double& value)
{
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    // strtod also reads "nan" and "inf". A NaN would slip through both range comparisons, since
    // each is false for it, so isfinite has to refuse it.
    if (*end != '\0' || !std::isfinite(v) || v < -1.0 || v > 1.0) {
        return false;
    }
    value = v;
    return true;
}

// Key names are tried first, then hex with its prefix: "0x48" gives the same code as "up", while a
// bare "48" is refused. The limit of 0x7F keeps the break bit out of the code.
std::optional<uint8_t> parseKeyCode(const std::string& token)
{
    if (auto named = keyNameCode(token)) {
        return named;
    }
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(token.c_str() + 2, &end, 16);
        if (*end == '\0' && v >= 0x01 && v <= 0x7F) {
            return static_cast<uint8_t>(v);
        }
    }
    return std::nullopt;
}

}   // namespace

std::optional<uint8_t> keyNameCode(const std::string& name)
{
    for (const KeyName& key : kKeyNames) {
        if (name == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::optional<Script> parseScript(std::istream& in, ScriptError& error)
{
    Script script;
    std::string text;
    int lineNumber = 0;
    // Captures lineNumber by reference, so the error carries the line being read at the moment of
    // the call.
    auto fail = [&](const std::string& what) {
        error = {lineNumber, what};
        return std::nullopt;
    };
    while (std::getline(in, text)) {
        // Counted before blank and comment lines are skipped, so that the number matches the line
        // in the file.
        ++lineNumber;
        if (const auto hash = text.find('#'); hash != std::string::npos) {
            text.erase(hash);
        }
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        ScriptEvent event;
        long frame = 0;
        if (!parseInteger(w[0], 0, 100000000, frame)) {
            return fail("'" + w[0] + "' is not a frame number");
        }
        event.frame = static_cast<uint32_t>(frame);
        if (w.size() < 2) {
            return fail("an event is missing after the frame number");
        }
        if (w[1] == "key") {
            if (w.size() != 4) {
                return fail("expected: <frame> key down|up|tap <code>");
            }
            if (w[2] == "down") {
                event.kind = ScriptEvent::Kind::KeyDown;
            } else if (w[2] == "up") {
                event.kind = ScriptEvent::Kind::KeyUp;
            } else if (w[2] == "tap") {
                event.kind = ScriptEvent::Kind::KeyTap;
            } else {
                return fail("'" + w[2] + "' is not down, up or tap");
            }
            const auto code = parseKeyCode(w[3]);
            if (!code) {
                return fail("'" + w[3] + "' is not a key name or a scan code 0x01..0x7f");
            }
            event.code = *code;
        } else if (w[1] == "mouse") {
            long dx = 0, dy = 0, buttons = 0;
            // The word count is tested first; the short circuit keeps w[2] to w[4] from being read
            // on a shorter line.
            if (w.size() != 5 || !parseInteger(w[2], -32768, 32767, dx) ||
                !parseInteger(w[3], -32768, 32767, dy) || !parseInteger(w[4], 0, 7, buttons)) {
                return fail("expected: <frame> mouse <dx> <dy> <buttons 0..7>");
            }
            event.kind = ScriptEvent::Kind::Mouse;
            event.dx = static_cast<int>(dx);
            event.dy = static_cast<int>(dy);
            event.buttons = static_cast<uint16_t>(buttons);
        } else if (w[1] == "joy") {
            if (w.size() != 4 || !parseAxis(w[2], event.x) || !parseAxis(w[3], event.y)) {
                return fail("expected: <frame> joy <x -1.0..1.0> <y -1.0..1.0>");
            }
            event.kind = ScriptEvent::Kind::Joy;
            script.usesJoystick = true;
        } else {
            return fail("'" + w[1] + "' is not key, mouse or joy");
        }
        script.events.push_back(event);
    }
    // Lines may stand in any frame order. The sort must be stable: frames 5, 3, 5 become 3, 5, 5
    // with the two 5s in file order, so a key down and its key up in the same frame cannot change
    // places.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

}   // namespace host
