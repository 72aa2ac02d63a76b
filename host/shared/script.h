#pragma once
// Replay scripts: one input event per line, each tied to the frame whose movePlayer sees it.
//
//   <frame> key down <code>           make code
//   <frame> key up <code>             break code
//   <frame> key tap <code>            make then break, between the same two frames
//   <frame> mouse <dx> <dy> <buttons> motion in mickeys, button bits as driver function 3
//   <frame> joy <x> <y>               axis positions -1.0 .. 1.0, held until the next joy event
//
// Codes are hex (0x48) or a key name; blank lines and # comments are ignored. A recording's
// first line is a comment that names the recording format (kRecordingFormat, not the program's
// version) and the display mode:
//
//   # velmora 1.0 recording, mode 3 (320x240)

#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "support/output_file.h"

namespace platform {
class Machine;
}

namespace host {

// The number a recording's first line gives its format; it changes only when the format does.
inline constexpr const char* kRecordingFormat = "1.0";

struct ScriptEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, KeyTap, Mouse, Joy };
    Kind kind = Kind::KeyTap;
    uint32_t frame = 0;
    uint8_t code = 0;       // key events
    int dx = 0, dy = 0;     // mouse
    uint16_t buttons = 0;   // mouse
    double x = 0, y = 0;    // joy
};

// The level a recording was made in: its file's name and the digest of its bytes.
struct RecordedLevel {
    std::string name;
    std::string digest;
    bool operator==(const RecordedLevel&) const = default;
};

struct Script {
    std::vector<ScriptEvent> events;   // in frame order, file order within a frame
    bool usesJoystick = false;
    std::optional<long> mode;   // the mode a recording's first line names
    // The level a recording's first line names; none for the built-in room.
    std::optional<RecordedLevel> level;
    // A recording whose last line has no line end was cut while it was written (a full disk, a
    // kill): that line is left out, and this is its number; 0 when nothing was cut.
    int cutLine = 0;
};

struct ScriptError {
    int line;
    std::string what;
};

// Whether a line may name an earlier frame than the line before it. A script written by hand
// may list its events in any order (they are sorted); a recording is written in frame order,
// so an event out of order there means a damaged file.
enum class FrameOrder : uint8_t { Any, Ascending };

// Parses a whole script; the first bad line gives its number and what is wrong.
std::optional<Script> parseScript(std::istream& in, ScriptError& error, FrameOrder order = FrameOrder::Any);

// Reads the script file at path. On failure, message says what is wrong, beginning with the
// path: "walk.txt: No such file or directory", "walk.txt line 3: 'smash' is not down, up or tap".
std::optional<Script> loadScript(const std::string& path, FrameOrder order, std::string& message);

// For the terminal, when the script's last line was cut ("walk.txt line 490 ..."); empty when not.
std::string cutNotice(const std::string& path, const Script& script);

// Hands one event to the machine, as the keyboard, the mouse or the stick would.
void deliver(const ScriptEvent& event, platform::Machine& machine);

// Gives the machine the events of a script frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(const Script& script) : script_(script) { }
    // Delivers every event of frames up to and including frame.
    void deliverUpTo(uint32_t frame, platform::Machine& machine);
    // The frame after the last event: the run that plays the script ends there.
    uint32_t endFrame() const;

private:
    const Script& script_;
    size_t next_ = 0;
};

// Writes what a run sees as a script, as the run goes: each frame's events are on disk before
// the next frame is drawn, so that a crash or a kill keeps what was played. The file is written
// through OutputFile (never through a link, nor over what is not a regular file) and unbuffered,
// a frame's lines in one write; after the first write that fails nothing more is written, so a
// cut can only lose the last line, which the reader then leaves out.
class ScriptRecorder {
public:
    ScriptRecorder() = default;
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // Creates the file at path. An existing file is kept, and open fails, unless overwrite is
    // set. On failure, message names the path and the reason.
    bool open(const std::string& path, bool overwrite, std::string& message);
    bool isOpen() const { return open_; }
    // The first line: the program's version, the mode the run shows and the level, if any.
    void header(const std::string& version, long mode, const std::string& modeName,
                const std::optional<RecordedLevel>& level = std::nullopt);
    // The events of one frame, in the order the machine was given them; a make code followed at
    // once by its break code is written as a tap.
    void record(uint32_t frame, const std::vector<ScriptEvent>& events);
    // Whether a write has failed, and what to tell the player: the file, the frame and the reason.
    bool failed() const { return file_.failed(); }
    std::string failure() const;
    // Flushes and closes the file. Returns false, with message, when anything failed to be
    // written.
    bool close(std::string& message);

private:
    void write(const std::string& text, uint32_t frame);

    OutputFile file_;
    bool open_ = false;
    uint32_t failedFrame_ = 0;
    std::string path_;
};

// One line of a script for an event, without its line end.
std::string formatEvent(const ScriptEvent& event);

// The set-1 make code of a key name ("esc", "up", ..., "period"), if it is one.
std::optional<uint8_t> keyNameCode(const std::string& name);

}   // namespace host
