// velmora: the program in a window. The emulated PC runs on a thread of its own and keeps its own
// time; the window (sdl_front_end.h) shows its latest finished frame at the host display's
// pace and hands it keys, mouse motion and the first game controller.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/velmora.h"
#include "display/modes.h"
#include "display/video.h"
#include "host/shared/frame_input.h"
#include "host/shared/options.h"
#include "host/shared/stop_signal.h"
#include "host/window/input_queue.h"
#include "host/window/latest_frame.h"
#include "host/window/run_stats.h"
#include "host/window/sdl_front_end.h"
#include "platform/machine.h"

namespace {

// The first line of a recording: the program's version and the mode the walk is shown in, found
// from the screen size the program set (each mode has a size of its own).
host::FrameInput::RunHeader recordingHeader()
{
    host::FrameInput::RunHeader header;
    header.version = host::programVersion();
    for (int i = 0; i < kModes; ++i) {
        if (modeTable[i].width == screenWidth && modeTable[i].height == screenHeight) {
            header.mode = i;
            header.modeName = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
        }
    }
    return header;
}

// The machine's side of the window: everything here runs on the machine's thread.
class WindowHost : public platform::Host {
public:
    WindowHost(host::SdlFrontEnd& frontEnd, host::InputQueue& input, host::LatestFrame& frames)
        : frontEnd_(frontEnd), input_(input), frames_(frames)
    { }

    void attach(platform::Machine& machine)
    {
        machine_ = &machine;
        frameInput_ = std::make_unique<host::FrameInput>(machine);
    }
    void record(host::ScriptRecorder& recorder) { frameInput_->record(recorder, recordingHeader); }
    void play(const host::Script& script) { frameInput_->play(script); }

    uint64_t nowNs() override { return host::steadyNs(); }

    // The processor waits: sleep until then, taking input as it comes.
    void idleUntilNs(uint64_t t) override
    {
        for (;;) {
            takeInput();
            if (host::steadyNs() >= t) {
                return;
            }
            input_.waitUntil(t);
        }
    }

    // The finished frame goes to the window; the machine never waits for it to be shown.
    void verticalRetrace(const platform::Machine& machine) override
    {
        if (!windowOpen_) {
            return;
        }
        machine.scanOut(frames_.back());
        // While frame k runs the display shows what frame k - 1 drew (the replay's picture
        // k - 1) unless the frame redraws the shown page; the window goes by the number to know
        // that the walk is on display.
        const uint32_t started = frameInput_->nextFrame();
        frames_.publish(started >= 2 ? static_cast<long>(started) - 2 : -1);
        frontEnd_.frameReady();
    }

    // The window shows the PC's screen from the start: the text screen, then each mode the
    // program sets. Without one nobody could see the program or end it.
    bool openWindow()
    {
        windowOpen_ = frontEnd_.setWindow(true);
        return windowOpen_;
    }

    void videoModeSetting(const platform::Machine&) override { standardInput_.reset(); }
    void videoModeSet(const platform::Machine&, bool graphics) override
    {
        frontEnd_.allowMouseCapture(graphics);
    }

    // The console read takes the first key of the window's and the terminal's (or of standard
    // input, whatever it is, until it ends): each call waits a little for either, and the
    // machine runs the beam between calls, so that the text screen stays live.
    int consoleByte() override
    {
        if (frontEnd_.closeRequested()) {
            // Closed at the menu: the program ends through its own way out, as the user asked.
            throw platform::ProgramExit{0};
        }
        if (!standardInput_ && standardInputOpen_) {
            standardInput_.emplace();   // a terminal stays raw while the program waits for keys
        }
        const uint64_t until = host::steadyNs() + kConsoleWaitNs;
        for (;;) {
            if (takeInput() > 0) {
                return kNoByteYet;   // the window's keys are in the BIOS buffer now
            }
            if (standardInput_) {
                const int byte = standardInput_->read(kStandardInputPollMs);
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
            if (host::steadyNs() >= until) {
                return kNoByteYet;
            }
        }
    }

    // What the program writes goes to the terminal as ever; its error text is kept too, to show
    // again if it ends in a graphics mode.
    void consoleOutput(int handle, const char* data, size_t size) override
    {
        platform::Host::consoleOutput(handle, data, size);
        if (handle == 2) {
            errorText_.append(data, size);
            if (errorText_.size() > kErrorTextKept) {
                errorText_.erase(0, errorText_.size() - kErrorTextKept);
            }
        }
    }

    // The program failed where nobody may see its standard error (started from a launcher):
    // the window stays on the text screen with the reason until a key, a click on close or a
    // minute has passed.
    void holdOnFailure(platform::Machine& machine)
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
        regs.ax = 0x0300;
        regs.bx = 0;
        platform::int86(0x10, regs);
        teletype((regs.dx & 0xFF) != 0 ? "\nPress any key to close" : "Press any key to close");
        const uint32_t keysBefore = frontEnd_.keyPresses();
        const uint64_t end = host::steadyNs() + kHoldNs;
        while (host::steadyNs() < end && frontEnd_.keyPresses() == keysBefore &&
               !frontEnd_.closeRequested()) {
            platform::delayMs(kHoldStepMs);
        }
    }

    void frameTimerStart() override
    {
        if (!inFrameLoop_) {
            host::catchStopSignals();
            inFrameLoop_ = true;
        }
        takeInput();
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
        platform::Host::frameTimerStart();
        stats_.frameStart(host::steadyNs());
    }

    const host::RunStats& stats() const { return stats_; }

private:
    static constexpr uint64_t kConsoleWaitNs = 10'000'000;
    static constexpr int kStandardInputPollMs = 2;
    static constexpr size_t kErrorTextKept = 1600;   // about the 20 lines the screen has room for
    static constexpr uint64_t kHoldNs = 60'000'000'000;
    static constexpr unsigned kHoldStepMs = 20;

    // Returns how many events came. In the frame loop they wait in frameInput_ for the next
    // frame boundary; before it they reach the machine at once.
    size_t takeInput()
    {
        size_t taken = 0;
        if (host::takeStopSignal() != 0) {
            // The program's own shut-down runs, as for Esc.
            frameInput_->quit();
            ++taken;
        }
        input_.take(taken_);
        for (const host::InputEvent& e : taken_) {
            if (e.kind == host::InputEvent::Kind::Screenshot) {
                shotWanted_ = true;
                continue;
            }
            if (const auto event = host::scriptEventOf(e, inputState_)) {
                frameInput_->input(*event);
            }
            stats_.inputDelivered(e.hostNs);
        }
        return taken + taken_.size();
    }

    // Text through the BIOS teletype alone (the terminal has had it), a line end as CR LF.
    static void teletype(const std::string& text)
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

    host::SdlFrontEnd& frontEnd_;
    host::InputQueue& input_;
    host::LatestFrame& frames_;
    platform::Machine* machine_ = nullptr;
    std::unique_ptr<host::FrameInput> frameInput_;
    std::vector<host::InputEvent> taken_;
    host::InputState inputState_;
    platform::Picture shot_;
    bool shotWanted_ = false;
    bool windowOpen_ = false;
    bool inFrameLoop_ = false;
    std::optional<platform::StandardInput> standardInput_;
    bool standardInputOpen_ = true;
    std::string errorText_;
    host::RunStats stats_;
};

}   // namespace

int main(int argc, char** argv)
{
    host::Options options;
    // The file first, then the command line over it.
    const std::optional<std::string> configPath = host::configPath();
    if (configPath.has_value()) {
        for (const std::string& message : host::readConfigFile(*configPath, options)) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
        }
    }
    const host::ParseResult parsed =
        host::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    switch (parsed.action) {
    case host::Action::Help: std::fputs(host::helpText().c_str(), stdout); return 0;
    case host::Action::Version: std::fputs(host::versionLine().c_str(), stdout); return 0;
    case host::Action::PrintConfig: std::fputs(host::configText(options).c_str(), stdout); return 0;
    case host::Action::SaveConfig: {
        std::string error;
        if (!configPath.has_value()) {
            std::fprintf(stderr,
                         "velmora: neither XDG_CONFIG_HOME nor HOME names a folder for the settings\n");
            return 1;
        }
        if (!host::saveConfig(*configPath, options, error)) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            return 1;
        }
        std::printf("velmora: settings saved to %s\n", configPath->c_str());
        return 0;
    }
    case host::Action::Error:
        std::fprintf(stderr, "velmora: %s\n%s", parsed.message.c_str(), host::usageLine().c_str());
        return 2;
    case host::Action::Run: break;
    }

    // What to play or where to record is checked before any window opens.
    host::Script played;
    if (options.playPath) {
        std::string message;
        auto script = host::loadScript(*options.playPath, host::FrameOrder::Ascending, message);
        if (!script) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
            return 2;
        }
        played = std::move(*script);
        if (!options.mode && played.mode) {
            options.mode = std::to_string(*played.mode);
        }
    }
    host::ScriptRecorder recorder;
    if (options.recordPath) {
        std::string message;
        if (!recorder.open(*options.recordPath, options.force, message)) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
            return 2;
        }
    }

    // The program reads its mode from its own command line, as it did on DOS.
    std::string programName = "velmora";
    std::vector<char*> programArgs{programName.data()};
    if (options.mode.has_value()) {
        programArgs.push_back(options.mode->data());
    }
    programArgs.push_back(nullptr);

    host::InputQueue input;
    host::LatestFrame frames;
    host::SdlFrontEnd frontEnd(options, input, frames);
    const bool joystick = frontEnd.start();
    int status = 0;
    std::thread machineThread([&] {
        WindowHost windowHost(frontEnd, input, frames);
        platform::Machine machine(windowHost);
        windowHost.attach(machine);
        machine.setMousePresent(true);
        machine.setJoystick(joystick);
        if (options.playPath) {
            machine.setJoystick(played.usesJoystick);
            windowHost.play(played);
        } else if (options.recordPath) {
            windowHost.record(recorder);
        }
        if (!windowHost.openWindow()) {
            status = 1;   // the front end has said why
        } else {
            status = runVelmora(static_cast<int>(programArgs.size()) - 1, programArgs.data());
            if (status != 0 && isatty(STDERR_FILENO) == 0) {
                windowHost.holdOnFailure(machine);
            }
        }
        frontEnd.machineFinished();
        if (options.stats) {
            std::fputs(windowHost.stats().line().c_str(), stdout);
            std::fflush(stdout);
        }
    });
    frontEnd.run();
    machineThread.join();
    // However the run ended, the recording is complete once it is closed.
    if (std::string message; !recorder.close(message)) {
        std::fprintf(stderr, "velmora: %s\n", message.c_str());
        if (status == 0) {
            status = 1;
        }
    }
    // SDL stays loaded to the end: the display libraries it opened keep what they allocated,
    // and the leak checker can still name them.
    return status;
}
