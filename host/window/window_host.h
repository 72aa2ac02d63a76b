#pragma once
// The machine's side of the window: everything here runs on the machine's thread. It sleeps
// through the processor's waits until input comes, hands each finished frame to the window
// (never waiting for it to be shown), gives the window's input to the machine at frame
// boundaries through FrameInput, and on a failure nobody may have seen holds the window on the
// text screen with the reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/frame_input.h"
#include "host/shared/script.h"
#include "host/window/input_queue.h"
#include "host/window/latest_frame.h"
#include "host/window/run_stats.h"
#include "host/window/sdl_front_end.h"
#include "platform/machine.h"

namespace host {

class WindowHost : public platform::Host {
public:
    WindowHost(SdlFrontEnd& frontEnd, InputQueue& input, LatestFrame& frames)
        : frontEnd_(frontEnd), input_(input), frames_(frames)
    { }

    void attach(platform::Machine& machine);
    // The recording's first line names level, when the world is a level file's.
    void record(ScriptRecorder& recorder, const std::optional<RecordedLevel>& level);
    // At the start of every frame, the level file is read again if it has changed since.
    void watch(const std::string& levelPath);
    void play(const Script& script) { frameInput_->play(script); }

    uint64_t nowNs() override { return steadyNs(); }
    // The processor waits: sleep until then, taking input as it comes.
    void idleUntilNs(uint64_t t) override;
    // The finished frame goes to the window; the machine never waits for it to be shown.
    void verticalRetrace(const platform::Machine& machine) override;

    // The window shows the PC's screen from the start: the text screen, then each mode the
    // program sets. Without one nobody could see the program or end it.
    bool openWindow();

    void videoModeSetting(const platform::Machine&) override { standardInput_.reset(); }
    void videoModeSet(const platform::Machine&, bool graphics) override
    {
        frontEnd_.allowMouseCapture(graphics);
    }

    // The console read takes the first key of the window's and the terminal's (or of standard
    // input, whatever it is, until it ends): each call waits for either until the cursor's next
    // blink, and the machine runs the beam between calls, so that the text screen stays live.
    int consoleByte() override;

    // What the program writes goes to the terminal as ever; its error text is kept too, to show
    // again if it ends in a graphics mode.
    void consoleOutput(int handle, const char* data, size_t size) override;

    // The program failed where nobody may see its standard error (started from a launcher):
    // the window stays on the text screen with the reason until a key, a click on close or a
    // minute has passed. note (the front end's own lines, such as where the data files were
    // looked for) follows the program's reason.
    void holdOnFailure(platform::Machine& machine, const std::string& note);

    void frameTimerStart() override;

    const RunStats& stats() const { return stats_; }
    // The stop signal that ended the walk, or 0.
    int stopSignal() const { return stopSignal_; }

private:
    static constexpr uint64_t kConsoleWaitNs = 1'000'000'000;   // at most, between two blinks
    static constexpr int kStandardInputPollMs = 2;
    static constexpr size_t kErrorTextKept = 1600;   // about the 20 lines the screen has room for
    static constexpr uint64_t kHoldNs = 60'000'000'000;

    // Returns how many events came. In the frame loop they wait in frameInput_ for the next
    // frame boundary; before it they reach the machine at once.
    size_t takeInput();

    SdlFrontEnd& frontEnd_;
    InputQueue& input_;
    LatestFrame& frames_;
    platform::Machine* machine_ = nullptr;
    std::unique_ptr<FrameInput> frameInput_;
    ScriptRecorder* recorder_ = nullptr;
    bool recordingStopSaid_ = false;
    std::vector<InputEvent> taken_;
    InputState inputState_;
    platform::Picture shot_;
    bool shotWanted_ = false;
    bool windowOpen_ = false;
    bool published_ = false;   // a picture has gone to the window since it opened
    bool inFrameLoop_ = false;
    int stopSignal_ = 0;
    std::optional<platform::StandardInput> standardInput_;
    bool standardInputOpen_ = true;
    std::string errorText_;
    RunStats stats_;
    std::string watchedPath_;
    std::string watchedStamp_;   // the file's time and size when last read
};

}   // namespace host
