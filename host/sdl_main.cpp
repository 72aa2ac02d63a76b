// velmora: the program in a window. The emulated PC runs on a thread of its own and keeps its own
// time; the window (host/sdl_front_end.h) shows its latest finished frame at the host display's
// pace and hands it keys, mouse motion and the first game controller.

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/velmora.h"
#include "host/input_queue.h"
#include "host/latest_frame.h"
#include "host/options.h"
#include "host/run_stats.h"
#include "host/sdl_front_end.h"
#include "host/stop_signal.h"
#include "platform/machine.h"

namespace {

constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBreakBit = 0x80;

// The machine's side of the window: everything here runs on the machine's thread.
class WindowHost : public platform::Host {
public:
    WindowHost(host::SdlFrontEnd& frontEnd, host::InputQueue& input, host::LatestFrame& frames)
        : frontEnd_(frontEnd), input_(input), frames_(frames)
    { }

    void attach(platform::Machine& machine) { machine_ = &machine; }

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
        frames_.publish();
        frontEnd_.frameReady();
    }

    void videoModeSet(const platform::Machine&, bool graphics) override
    {
        if (graphics == windowOpen_) {
            return;
        }
        if (!frontEnd_.setWindow(graphics)) {
            // Without a window nobody could see the walk or end it: the run ends through the
            // program's own way out.
            throw platform::ProgramExit{1};
        }
        windowOpen_ = graphics;
    }

    void frameTimerStart() override
    {
        if (!inFrameLoop_) {
            host::catchStopSignals();
            inFrameLoop_ = true;
        }
        takeInput();
        platform::Host::frameTimerStart();
        stats_.frameStart(host::steadyNs());
    }

    const host::RunStats& stats() const { return stats_; }

private:
    void takeInput()
    {
        if (host::takeStopSignal() != 0) {
            // The program's own shut-down runs, as for Esc.
            machine_->keyboardInput(kEsc);
            machine_->keyboardInput(kEsc | kBreakBit);
        }
        input_.deliver(*machine_, &stats_);
    }

    host::SdlFrontEnd& frontEnd_;
    host::InputQueue& input_;
    host::LatestFrame& frames_;
    platform::Machine* machine_ = nullptr;
    bool windowOpen_ = false;
    bool inFrameLoop_ = false;
    host::RunStats stats_;
};

}   // namespace

int main(int argc, char** argv)
{
    host::Options options;
    const host::ParseResult parsed =
        host::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    switch (parsed.action) {
    case host::Action::Help: std::fputs(host::helpText().c_str(), stdout); return 0;
    case host::Action::Version: std::fputs(host::versionLine().c_str(), stdout); return 0;
    case host::Action::Error:
        std::fprintf(stderr, "velmora: %s\n%s", parsed.message.c_str(), host::usageLine().c_str());
        return 2;
    case host::Action::Run: break;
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
    host::SdlFrontEnd frontEnd(input, frames);
    int status = 0;
    std::thread machineThread([&] {
        WindowHost windowHost(frontEnd, input, frames);
        platform::Machine machine(windowHost);
        windowHost.attach(machine);
        machine.setMousePresent(true);
        machine.setJoystick(false);
        status = runVelmora(static_cast<int>(programArgs.size()) - 1, programArgs.data());
        frontEnd.machineFinished();
        if (options.stats) {
            std::fputs(windowHost.stats().line().c_str(), stdout);
            std::fflush(stdout);
        }
    });
    frontEnd.run();
    machineThread.join();
    // SDL stays loaded to the end: the display libraries it opened keep what they allocated,
    // and the leak checker can still name them.
    return status;
}
