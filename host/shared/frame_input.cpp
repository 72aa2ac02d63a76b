/*
 * Puts window or script events into the machine and passes what was put in to the recorder. The
 * first frameStart() is the turning point: before it, accepted input and quit() reach the machine
 * at once; after it they wait for the next frameStart(), which delivers, records and then advances
 * the frame count.
 */
#include "host/shared/frame_input.h"

#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace host {

namespace {

using platform::scan::kBreakBit;
using platform::scan::kEsc;

ScriptEvent keyEvent(ScriptEvent::Kind kind, uint8_t code)
{
    ScriptEvent e;
    e.kind = kind;
    e.code = code;
    return e;
}

}   // namespace

ScriptEvent keyByteEvent(uint8_t byte)
{
    const bool release = (byte & kBreakBit) != 0;
    return keyEvent(release ? ScriptEvent::Kind::KeyUp : ScriptEvent::Kind::KeyDown,
                    static_cast<uint8_t>(byte & ~kBreakBit));
}

void FrameInput::record(ScriptRecorder& recorder, std::function<RunHeader()> firstLine)
{
    recorder_ = &recorder;
    firstLine_ = std::move(firstLine);
}

void FrameInput::play(const Script& script)
{
    player_ = std::make_unique<ScriptPlayer>(script);
    endFrame_ = player_->endFrame();
}

void FrameInput::input(const ScriptEvent& event)
{
    if (player_ != nullptr) {
        // A walk being played takes no input but the key that ends it.
        if (event.kind == ScriptEvent::Kind::KeyDown && event.code == kEsc) {
            quit();
        }
        return;
    }
    if (inFrameLoop_) {
        waiting_.push_back(event);
    } else {
        give(event);
    }
}

void FrameInput::quit()
{
    if (inFrameLoop_) {
        quitWaiting_ = true;
    } else {
        giveEsc();
    }
}

void FrameInput::frameStart()
{
    if (!inFrameLoop_) {
        // Set before anything is delivered below, so that give() files this frame's events in
        // given_ and not in early_.
        inFrameLoop_ = true;
        if (recorder_ != nullptr) {
            const RunHeader h = firstLine_ ? firstLine_() : RunHeader{};
            recorder_->header(h.version, h.mode, h.modeName, h.level);
        }
        // given_ is still empty here, so the swap puts the early events at the front of frame 0's
        // list.
        given_.swap(early_);
        early_.clear();
    }
    if (player_ != nullptr) {
        player_->deliverUpTo(frame_, machine_);
        // With an endFrame_ of 5, the sixth call delivers frame 5's events and then Esc.
        if (frame_ == endFrame_) {
            quitWaiting_ = true;
        }
    } else {
        for (const ScriptEvent& e : waiting_) {
            give(e);
        }
        waiting_.clear();
    }
    // Esc comes after the frame's other events, and one pair is given however many quits were
    // asked for.
    if (quitWaiting_) {
        quitWaiting_ = false;
        giveEsc();
    }
    if (recorder_ != nullptr) {
        recorder_->record(frame_, given_);
    }
    given_.clear();
    ++frame_;
}

void FrameInput::give(const ScriptEvent& event)
{
    deliver(event, machine_);
    if (recorder_ != nullptr) {
        (inFrameLoop_ ? given_ : early_).push_back(event);
    }
}

void FrameInput::giveEsc()
{
    give(keyEvent(ScriptEvent::Kind::KeyDown, kEsc));
    give(keyEvent(ScriptEvent::Kind::KeyUp, kEsc));
}

}   // namespace host
