#pragma once
// The window's input on its way into the machine. In the frame loop it waits for the next frame
// boundary, so that every event reaches the machine between two frames that a recording can
// name: an event given at the start of frame f is what frame f's movement sees, in the window
// as in the replay runner. A key pressed while frame f - 1 is drawn or shown acts in frame f,
// as soon as it could have acted anyway, since frame f - 1 has read its keys by then.
//
// Recording writes each frame's events as they are handed over; playing hands over a script's
// events instead of the window's, of which only Esc (and a closed window) gets through.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/shared/script.h"

namespace platform {
class Machine;
}

namespace host {

class FrameInput {
public:
    explicit FrameInput(platform::Machine& machine) : machine_(machine) { }

    // Records into recorder, which stays open for the whole run. The first line is written at the
    // first frame, once the mode is known: firstLine() gives the program's version, the mode's
    // number and its name.
    struct RunHeader {
        std::string version;
        long mode = -1;
        std::string modeName;
        std::optional<RecordedLevel> level;
    };
    void record(ScriptRecorder& recorder, std::function<RunHeader()> firstLine);
    // Plays script, which stays alive for the whole run.
    void play(const Script& script);

    // One event from the window, in the order of arrival (its frame field is not used). Before
    // the frame loop an event reaches the machine at once (the console read may be waiting
    // for it) and is recorded as one of frame 0.
    void input(const ScriptEvent& event);
    // The window was closed or the process asked to stop: the program ends as for Esc.
    void quit();

    // A frame begins: what waited is handed to the machine.
    void frameStart();
    // The frame that begins next; frames are counted from 0, as the replay runner counts them.
    uint32_t nextFrame() const { return frame_; }

private:
    void give(const ScriptEvent& event);
    void giveEsc();

    platform::Machine& machine_;
    ScriptRecorder* recorder_ = nullptr;
    std::function<RunHeader()> firstLine_;
    std::unique_ptr<ScriptPlayer> player_;   // while playing
    std::vector<ScriptEvent> waiting_;       // for the next frame boundary
    std::vector<ScriptEvent> given_;         // what this frame handed over, to record
    std::vector<ScriptEvent> early_;         // given before the frame loop: recorded with frame 0
    uint32_t frame_ = 0;
    uint32_t endFrame_ = 0;
    bool inFrameLoop_ = false;
    bool quitWaiting_ = false;
};

// The window's set-1 bytes as script events: a make code is a key down, a break code a key up
// (the 0xE0 prefix is the break code of 0x60, which no key uses, and is kept as such).
ScriptEvent keyByteEvent(uint8_t byte);

}   // namespace host
