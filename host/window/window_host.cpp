// The machine's side of the window (window_host.h).

#include "host/window/window_host.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/velmora.h"
#include "host/shared/clock.h"
#include "host/shared/recording_header.h"
#include "host/shared/stop_signal.h"
#include "world/level.h"

namespace host {

namespace {

// Text through the BIOS teletype alone (the terminal has had it), a line end as CR LF.
void teletype(const std::string& text)
{
    for (const char c : text) {
        platform::Registers regs;
        if (c == '\n') {
            regs.ax = 0x0E0D;
            platform::int86(0x10, regs);
        }
        regs.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
        platform::int86(0x10, regs);
    }
}

}   // namespace

void WindowHost::attach(platform::Machine& machine)
{
    machine_ = &machine;
    frameInput_ = std::make_unique<FrameInput>(machine);
}

void WindowHost::record(ScriptRecorder& recorder, const std::optional<RecordedLevel>& level)
{
    recorder_ = &recorder;
    frameInput_->record(recorder, [level] {
        FrameInput::RunHeader header = recordingHeader();
        header.level = level;
        return header;
    });
}

namespace {

// What tells a changed file: its modification time and its size; empty when it cannot be seen.
std::string fileStamp(const std::string& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        return "";
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return "";
    }
    return std::to_string(time.time_since_epoch().count()) + " " + std::to_string(size);
}

}   // namespace

void WindowHost::watch(const std::string& levelPath)
{
    watchedPath_ = levelPath;
    watchedStamp_ = fileStamp(levelPath);
}

void WindowHost::idleUntilNs(uint64_t t)
{
    for (;;) {
        takeInput();
        if (steadyNs() >= t) {
            return;
        }
        input_.waitUntil(t);
    }
}

void WindowHost::verticalRetrace(const platform::Machine& machine)
{
    if (!windowOpen_) {
        return;
    }
    // A text screen that has not changed (the menu waiting for its key, the held error screen)
    // stays on show: neither this thread nor the window's has anything to do.
    if (published_ && machine.textPictureUnchanged()) {
        return;
    }
    published_ = true;
    machine.scanOut(frames_.back());
    // While frame k runs the display shows what frame k - 1 drew (the replay's picture
    // k - 1) unless the frame redraws the shown page; the window goes by the number to know
    // that the walk is on display.
    const uint32_t started = frameInput_->nextFrame();
    frames_.publish(started >= 2 ? static_cast<long>(started) - 2 : -1);
    frontEnd_.frameReady();
}

bool WindowHost::openWindow()
{
    windowOpen_ = frontEnd_.setWindow(true);
    published_ = false;
    return windowOpen_;
}

int WindowHost::consoleByte()
{
    if (frontEnd_.closeRequested()) {
        // Closed at the menu: the program ends through its own way out, as the user asked.
        throw platform::ProgramExit{0};
    }
    if (!standardInput_ && standardInputOpen_) {
        standardInput_.emplace();   // a terminal stays raw while the program waits for keys
    }
    // Nothing changes on the screen before the cursor's next blink: until then the wait ends
    // only for a key (or the end of standard input).
    uint64_t until = steadyNs() + kConsoleWaitNs;
    if (machine_ != nullptr) {
        until = std::min(until, machine_->nextBlinkNs());
    }
    for (;;) {
        if (takeInput() > 0) {
            return kNoByteYet;   // the window's keys are in the BIOS buffer now
        }
        if (standardInput_) {
            // One wait for the terminal's key and the window's input together where the queue
            // can be waited on so; else the two are looked at in turn, a little at a time.
            const int wakeFd = input_.readableFd();
            const uint64_t now = steadyNs();
            const int timeoutMs =
                wakeFd < 0 ? kStandardInputPollMs
                           : static_cast<int>(until > now ? (until - now + 999'999) / 1'000'000 : 0);
            const int byte = standardInput_->read(timeoutMs, wakeFd);
            if (byte >= 0) {
                return byte;
            }
            if (byte == platform::StandardInput::kClosed) {
                standardInput_.reset();
                standardInputOpen_ = false;
            }
        } else {
            input_.waitUntil(until);
        }
        if (steadyNs() >= until) {
            return kNoByteYet;
        }
    }
}

void WindowHost::consoleOutput(int handle, const char* data, size_t size)
{
    platform::Host::consoleOutput(handle, data, size);
    if (handle == 2) {
        errorText_.append(data, size);
        if (errorText_.size() > kErrorTextKept) {
            errorText_.erase(0, errorText_.size() - kErrorTextKept);
        }
    }
}

void WindowHost::holdOnFailure(platform::Machine& machine, const std::string& note)
{
    standardInput_.reset();
    platform::Registers regs;
    if (machine.graphicsMode()) {
        // The program ended in a graphics mode: back to text, as a DOS prompt would show
        // it, with what it said on its error stream.
        regs.ax = 0x0003;
        platform::int86(0x10, regs);
        teletype(errorText_);
    }
    teletype(note);
    regs.ax = 0x0300;
    regs.bx = 0;
    platform::int86(0x10, regs);
    teletype((regs.dx & 0xFF) != 0 ? "\nPress any key to close" : "Press any key to close");
    const uint32_t keysBefore = frontEnd_.keyPresses();
    const uint64_t end = steadyNs() + kHoldNs;
    while (steadyNs() < end && frontEnd_.keyPresses() == keysBefore && !frontEnd_.closeRequested()) {
        // Asleep until input comes or the cursor blinks; then the beam is brought up to now, and
        // the window gets the new picture.
        takeInput();
        input_.waitUntil(std::min(end, machine.nextBlinkNs()));
        platform::delayMs(0);
    }
}

void WindowHost::frameTimerStart()
{
    if (!inFrameLoop_) {
        catchStopSignals();
        inFrameLoop_ = true;
    }
    takeInput();
    if (!watchedPath_.empty()) {
        // Between two frames: the world changes before the next one is drawn.
        const std::string stamp = fileStamp(watchedPath_);
        if (!stamp.empty() && stamp != watchedStamp_) {
            watchedStamp_ = stamp;
            std::string error;
            const bool loaded = reloadLevel(watchedPath_, error);
            const std::string note = loaded ? "velmora: " + watchedPath_ + " loaded again\n"
                                            : "velmora: " + error + "; the world stays as it was\n";
            if (loaded) {
                std::ifstream in(watchedPath_, std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                frontEnd_.setLevelTitle(
                    levelTitle(bytes, std::filesystem::path(watchedPath_).filename().string()));
            }
            // The terminal's own standard error: the program's stream would put it on its screen.
            platform::Host::consoleOutput(2, note.data(), note.size());
        }
    }
    if (shotWanted_) {
        // The picture on display between two frames: what the replay runner writes as the
        // picture of the frame just ended.
        shotWanted_ = false;
        machine_->scanOut(shot_);
        const uint32_t ended = frameInput_->nextFrame();
        frames_.publishShot(shot_, ended >= 1 ? static_cast<long>(ended) - 1 : -1);
        frontEnd_.frameReady();
    }
    frameInput_->frameStart();
    // A recording that can no longer be written (a full disk) is said at once, not at the end.
    if (recorder_ != nullptr && recorder_->failed() && !recordingStopSaid_) {
        recordingStopSaid_ = true;
        std::fprintf(stderr, "velmora: %s\n", recorder_->failure().c_str());
        frontEnd_.setTitleNote("the recording stopped");
    }
    platform::Host::frameTimerStart();
    stats_.frameStart(steadyNs());
}

size_t WindowHost::takeInput()
{
    size_t taken = 0;
    if (const int signal = takeStopSignal(); signal != 0) {
        stopSignal_ = signal;
        // The program's own shut-down runs, as for Esc.
        frameInput_->quit();
        ++taken;
    }
    input_.take(taken_);
    for (const InputEvent& e : taken_) {
        if (e.kind == InputEvent::Kind::Screenshot) {
            shotWanted_ = true;
            continue;
        }
        if (const auto event = scriptEventOf(e, inputState_)) {
            frameInput_->input(*event);
        }
        stats_.inputDelivered(e.hostNs);
    }
    return taken + taken_.size();
}

}   // namespace host
