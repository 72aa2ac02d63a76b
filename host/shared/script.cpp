/*
 * Turns replay scripts, one input event per line, into events for the machine, and writes the
 * events of a run back in the same form. Loading goes from loadScript through parseScript, which
 * splits each line into words, checks them and returns the events sorted by frame. A ScriptPlayer
 * then passes them to deliver as the frames go by. In the other direction ScriptRecorder must be
 * opened first, then given its header, then each frame's events, which formatEvent turns into
 * lines. Both directions share the key table and the marks of a recording's first line, so what is
 * written can be read back.
 */
#include "host/shared/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "support/printable.h"

namespace host {

namespace {

// A key's name and its make code. The table is searched by name when reading and by code when
// writing, so both must stay unique for a key to come back as itself.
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
    // strtol on an empty string stops at the terminator, which would pass the end check below as a
    // valid 0.
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an error left by an earlier call would
    // reject a good number.
    errno = 0;
    const long v = std::strtol(token.c_str(), &end, 10);
    // The end check refuses trailing text, as in "12x", and words with no digits at all, where end
    // stays at the start. The caller's value is written only on success.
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
    // NaN compares false with both bounds and would slip through the range test, so finiteness is
    // tested by itself.
    if (*end != '\0' || !std::isfinite(v) || v < -1.0 || v > 1.0) {
        return false;
    }
    value = v;
    return true;
}

// Names are tried first, then hex with its 0x prefix: "0x48" skips two characters and reads 48 in
// base 16, giving 72. Codes stop at 0x7f because deliver adds the break bit itself for a release.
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

using platform::scan::kBreakBit;
// header writes these marks and the two readers below search for them, so a change here stops
// existing recordings from being recognised. The leading # makes the whole line a comment to the
// event parser.
constexpr const char* kRecordingMark = "# velmora ";
constexpr const char* kModeMark = " recording, mode ";
constexpr const char* kLevelMark = ", level ";

// The mode that a recording's first line names.
std::optional<long> recordedMode(const std::string& line)
{
    if (line.rfind(kRecordingMark, 0) != 0) {
        return std::nullopt;
    }
    const auto at = line.find(kModeMark);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    long mode = 0;
    const char* digits = line.c_str() + at + std::strlen(kModeMark);
    // from_chars stops at the first character that is not part of the number, so "3 (320x240)"
    // gives 3. A number too large for long counts as no mode.
    const auto [end, fault] = std::from_chars(digits, line.c_str() + line.size(), mode);
    if (fault != std::errc() || end == digits) {
        return std::nullopt;
    }
    return mode;
}

// The level that a recording's first line names after its mode: "..., level NAME DIGEST".
std::optional<RecordedLevel> recordedLevel(const std::string& line)
{
    if (line.rfind(kRecordingMark, 0) != 0) {
        return std::nullopt;
    }
    const auto at = line.find(kLevelMark);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::string rest = line.substr(at + std::strlen(kLevelMark));
    // The split is at the last space, so a name may contain spaces while the digest may not: "my
    // room.lvl ab12" gives "my room.lvl" and "ab12". An empty name or digest counts as no level.
    const auto space = rest.rfind(' ');
    if (space == std::string::npos || space == 0 || space + 1 == rest.size()) {
        return std::nullopt;
    }
    return RecordedLevel{rest.substr(0, space), rest.substr(space + 1)};
}

// A code without a name is written as two hex digits after 0x, a form parseKeyCode also accepts.
std::string keyText(uint8_t code)
{
    for (const KeyName& key : kKeyNames) {
        if (key.code == code) {
            return key.name;
        }
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", code);
    return hex;
}

// The shortest text that reads back as the same number, so that a replay sets the same axis.
std::string axisText(double value)
{
    char text[32];
    // Seventeen significant digits are enough to bring back any double, so the loop ends with an
    // exact text. For 0.25 one digit gives 0.2, which reads back differently, and two digits give
    // 0.25.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

}   // namespace

// The match is exact, so upper and lower case differ.
std::optional<uint8_t> keyNameCode(const std::string& name)
{
    for (const KeyName& key : kKeyNames) {
        if (name == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

// Stops at the first bad line and returns nothing, dropping the events read before it. lineNumber
// counts blank and comment lines too, so error.line matches what an editor shows.
std::optional<Script> parseScript(std::istream& in, ScriptError& error, FrameOrder order)
{
    Script script;
    std::string text;
    int lineNumber = 0;
    // What a bad line holds is told with its control bytes quoted: it goes to a terminal.
    auto fail = [&](const std::string& what) {
        error = {lineNumber, printable(what)};
        return std::nullopt;
    };
    bool recording = false;
    while (std::getline(in, text)) {
        ++lineNumber;
        if (lineNumber == 1) {
            // The first line has to be examined before its comment is stripped below, since a
            // recording's mark begins with #.
            script.mode = recordedMode(text);
            script.level = recordedLevel(text);
            recording = text.rfind(kRecordingMark, 0) == 0;
        }
        // The recorder ends every line; one without its end was being written when the file was
        // cut, and is left out, whatever of it reads as an event ("0x4" of "0x4b").
        if (in.eof() && recording && lineNumber > 1) {
            script.cutLine = lineNumber;
            break;
        }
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
        // Equal frames pass, as one frame may hold several events; only a step back is refused.
        // After 12, another 12 is accepted and 11 is an error.
        if (order == FrameOrder::Ascending && !script.events.empty() &&
            event.frame < script.events.back().frame) {
            return fail("frame " + w[0] + " comes after frame " + std::to_string(script.events.back().frame) +
                        ": a recording lists its events in frame order");
        }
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
            // The word count is tested first, so the indexes after it exist.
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
    // The sort must be stable: a key down and a key up in the same frame would otherwise be free
    // to change places. ScriptPlayer relies on the frame order.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

std::optional<Script> loadScript(const std::string& path, FrameOrder order, std::string& message)
{
    std::ifstream in(path);
    if (!in) {
        message = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    ScriptError error;
    auto script = parseScript(in, error, order);
    if (!script) {
        message = path + " line " + std::to_string(error.line) + ": " + error.what;
        return std::nullopt;
    }
    // getline ends the loop alike at the end of the file and on a read error. Without this test a
    // file that failed halfway would pass as a complete, shorter script.
    if (in.bad()) {
        message = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return script;
}

std::string cutNotice(const std::string& path, const Script& script)
{
    if (script.cutLine == 0) {
        return {};
    }
    return path + " line " + std::to_string(script.cutLine) +
           " has no line end: the recording was cut there; the lines before it are played";
}

// A tap sends the make code and the break code back to back, the same two inputs as a separate
// down and up.
void deliver(const ScriptEvent& e, platform::Machine& machine)
{
    using Kind = ScriptEvent::Kind;
    switch (e.kind) {
    case Kind::KeyDown: machine.keyboardInput(e.code); break;
    case Kind::KeyUp: machine.keyboardInput(static_cast<uint8_t>(e.code | kBreakBit)); break;
    case Kind::KeyTap:
        machine.keyboardInput(e.code);
        machine.keyboardInput(static_cast<uint8_t>(e.code | kBreakBit));
        break;
    case Kind::Mouse:
        machine.mouseMotion(e.dx, e.dy);
        machine.setMouseButtons(e.buttons);
        break;
    case Kind::Joy: machine.setJoystick(true, e.x, e.y); break;
    }
}

// next_ only moves forward, so each event is delivered once. If frames are skipped, the events of
// those in between are delivered together, in order. The player keeps a reference to the script,
// which must outlive it.
void ScriptPlayer::deliverUpTo(uint32_t frame, platform::Machine& machine)
{
    while (next_ < script_.events.size() && script_.events[next_].frame <= frame) {
        deliver(script_.events[next_++], machine);
    }
}

// The events are sorted, so the last has the highest frame: a last event at 100 gives 101, and an
// empty script gives 0.
uint32_t ScriptPlayer::endFrame() const
{
    return script_.events.empty() ? 0 : script_.events.back().frame + 1;
}

std::string formatEvent(const ScriptEvent& e)
{
    using Kind = ScriptEvent::Kind;
    std::string line = std::to_string(e.frame);
    switch (e.kind) {
    case Kind::KeyDown: line += " key down " + keyText(e.code); break;
    case Kind::KeyUp: line += " key up " + keyText(e.code); break;
    case Kind::KeyTap: line += " key tap " + keyText(e.code); break;
    case Kind::Mouse:
        line +=
            " mouse " + std::to_string(e.dx) + " " + std::to_string(e.dy) + " " + std::to_string(e.buttons);
        break;
    case Kind::Joy: line += " joy " + axisText(e.x) + " " + axisText(e.y); break;
    }
    return line;
}

// A destructor has no one to report to, so the message is dropped; a caller who wants to know
// about failures calls close first, after which this does nothing.
ScriptRecorder::~ScriptRecorder()
{
    std::string ignored;
    close(ignored);
}

// open_ is set only after every step has succeeded, so after a failed first open, header and
// record write nothing. The buffering has to be set before the first write to the stream.
bool ScriptRecorder::open(const std::string& path, bool overwrite, std::string& message)
{
    std::string error;
    // The file takes its name at once, so that what is recorded survives a crash or a kill.
    if (!file_.open(path, error) ||
        !file_.publish(overwrite ? OutputFile::Replace::Yes : OutputFile::Replace::No, error)) {
        message = path + ": " + error + (file_.errorNumber() == EEXIST ? " (--force overwrites it)" : "");
        return false;
    }
    // Unbuffered: each write reaches the system whole or fails, and nothing waits in a buffer to
    // be written after a failure.
    std::setvbuf(file_.stream(), nullptr, _IONBF, 0);
    path_ = path;
    failedFrame_ = 0;
    open_ = true;
    return true;
}

// Later writes return early once one has failed, so failedFrame_ keeps the frame of the first
// failure.
void ScriptRecorder::write(const std::string& text, uint32_t frame)
{
    if (!open_ || file_.failed()) {
        return;
    }
    file_.write(text);
    if (file_.failed()) {
        failedFrame_ = frame;
    }
}

void ScriptRecorder::header(const std::string& version, long mode, const std::string& modeName,
                            const std::optional<RecordedLevel>& level)
{
    const std::string levelText = level ? kLevelMark + level->name + " " + level->digest : "";
    write(std::string(kRecordingMark) + version + kModeMark + std::to_string(mode) + " (" + modeName + ")" +
              levelText + "\n",
          0);
}

void ScriptRecorder::record(uint32_t frame, const std::vector<ScriptEvent>& events)
{
    if (events.empty()) {
        return;
    }
    std::string lines;
    for (size_t i = 0; i < events.size(); ++i) {
        ScriptEvent e = events[i];
        e.frame = frame;
        // Only directly neighbouring events of the same code are joined. Down 0x48 then up 0x48 at
        // frame 12 becomes "12 key tap up", but with a mouse event between them all three lines
        // are written, which keeps the order on replay.
        if (e.kind == ScriptEvent::Kind::KeyDown && i + 1 < events.size() &&
            events[i + 1].kind == ScriptEvent::Kind::KeyUp && events[i + 1].code == e.code) {
            e.kind = ScriptEvent::Kind::KeyTap;
            ++i;
        }
        lines += formatEvent(e) + "\n";
    }
    write(lines, frame);
}

std::string ScriptRecorder::failure() const
{
    if (!file_.failed()) {
        return {};
    }
    return path_ + ": the recording stopped at frame " + std::to_string(failedFrame_) + ": " +
           std::strerror(file_.errorNumber());
}

bool ScriptRecorder::close(std::string& message)
{
    if (!open_) {
        return true;
    }
    open_ = false;
    // Noted before finish, so that an earlier failed write is still reported when closing itself
    // succeeds.
    const bool failedBefore = file_.failed();
    std::string error;
    const bool finished = file_.finish(error);
    if (failedBefore || !finished) {
        message =
            path_ + ": the recording could not be written completely: " + std::strerror(file_.errorNumber());
        return false;
    }
    return true;
}

}   // namespace host
