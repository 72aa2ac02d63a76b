// velmora-replay: the program without a window. Input comes from a script, time is virtual
// (unless --timedemo), and every shown picture can be written as a PNG file. A front end as
// CONTRIBUTING.md's "A front end" says.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/velmora.h"
#include "host/replay/replay_options.h"
#include "host/replay/shown_video.h"
#include "host/shared/clock.h"
#include "host/shared/data_folder.h"
#include "host/shared/script.h"
#include "host/shared/stop_signal.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "png/png.h"
#include "world/poses.h"

namespace {

using platform::scan::kBreakBit;
using platform::scan::kEsc;

class ReplayHost : public platform::Host {
public:
    ReplayHost(const host::ReplayOptions& options, const host::Script& script, ShownVideo* video)
        : options_(options), player_(script), video_(video)
    {
        if (options_.frames < 0) {
            // Without --frames the run ends on the frame after the script's last event.
            lastFrame_ = player_.endFrame();
        } else {
            lastFrame_ = static_cast<uint32_t>(options_.frames - 1);
        }
    }

    void attach(platform::Machine& machine) { machine_ = &machine; }

    // Virtual time moves only when the processor idles; a timedemo runs on the real clock and
    // skips every wait.
    uint64_t nowNs() override { return options_.timedemo ? host::steadyNs() + skipNs_ : virtualNs_; }
    void idleUntilNs(uint64_t t) override
    {
        const uint64_t now = nowNs();
        if (t <= now) {
            return;
        }
        if (options_.timedemo) {
            skipNs_ += t - now;
        } else {
            virtualNs_ = t;
        }
    }

    void frameTimerStart() override
    {
        if (frame_ == 0) {
            host::catchStopSignals();
            loopStartNs_ = host::steadyNs();
        } else {
            savePicture(frame_ - 1);
        }
        if (options_.pose >= 0) {
            takePose(options_.pose);
        }
        deliverEvents(frame_);
        ++frame_;
        platform::Host::frameTimerStart();
    }
    // A timedemo times its frames on the real clock, without the waits it skipped.
    uint64_t frameClockNs() override { return host::steadyNs(); }
    uint32_t frameTimerElapsed() override
    {
        return options_.timedemo ? platform::Host::frameTimerElapsed() : options_.frameTimeUs;
    }

    void videoModeSetting(const platform::Machine& machine) override
    {
        // The first mode set the program makes leaves the text screen: report, menu and choice.
        if (!screenSaved_ && !machine.graphicsMode()) {
            saveScreen();
        }
        // The mode set after the loop: the last frame's picture, still on display, is written too.
        if (frame_ > 0 && saved_ < frame_) {
            savePicture(frame_ - 1);
        }
    }

    // A run that never left the text screen ends on it: its last picture is the screen's.
    void finish(const platform::Machine& machine)
    {
        if (!screenSaved_ && !machine.graphicsMode()) {
            saveScreen();
        }
    }

    uint32_t frames() const { return frame_; }
    double loopSeconds() const { return static_cast<double>(host::steadyNs() - loopStartNs_) / 1e9; }
    bool failed() const { return failed_; }
    int stopSignal() const { return stopSignal_; }

private:
    void deliverEvents(uint32_t frame)
    {
        player_.deliverUpTo(frame, *machine_);
        const int signal = host::takeStopSignal();
        if (signal != 0 && stopSignal_ == 0) {
            stopSignal_ = signal;
        }
        if (frame == lastFrame_ || signal != 0 || videoFailed_) {
            machine_->keyboardInput(kEsc);
            machine_->keyboardInput(kEsc | kBreakBit);
        }
    }

    void savePicture(uint32_t frame)
    {
        saved_ = frame + 1;
        if (video_ != nullptr) {
            addVideoFrame(frame);
        }
        if (options_.pngDir.empty()) {
            return;
        }
        machine_->scanOut(picture_);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05u.png", frame);
        std::string error;
        if (!png::writePng(options_.pngDir + name, picture_, error)) {
            std::fprintf(stderr, "velmora-replay: %s%s: %s\n", options_.pngDir.c_str(), name, error.c_str());
            failed_ = true;
        }
    }

    // The picture on display from now on the virtual clock (its retrace began).
    void addVideoFrame(uint32_t frame)
    {
        if (videoFailed_ || stopSignal_ != 0) {
            return;
        }
        std::string error;
        if (!video_->shown(*machine_, frame, lastFrame_ + 1, virtualNs_, error)) {
            std::fprintf(stderr, "velmora-replay: %s\n", error.c_str());
            videoFailed_ = true;
            failed_ = true;
        }
    }

    void saveScreen()
    {
        screenSaved_ = true;
        if (options_.screenPng.empty()) {
            return;
        }
        machine_->scanOut(picture_);
        std::string error;
        if (!png::writePng(options_.screenPng, picture_, error)) {
            std::fprintf(stderr, "velmora-replay: %s: %s\n", options_.screenPng.c_str(), error.c_str());
            failed_ = true;
        }
    }

    const host::ReplayOptions& options_;
    host::ScriptPlayer player_;
    ShownVideo* video_ = nullptr;
    bool videoFailed_ = false;
    int stopSignal_ = 0;
    platform::Machine* machine_ = nullptr;
    platform::Picture picture_;
    uint64_t virtualNs_ = 0;
    uint64_t skipNs_ = 0;
    uint64_t loopStartNs_ = 0;
    uint32_t frame_ = 0;
    uint32_t saved_ = 0;
    uint32_t lastFrame_ = 0;
    bool screenSaved_ = false;
    bool failed_ = false;
};

}   // namespace

int main(int argc, char** argv)
{
    host::ReplayOptions options;
    const host::ParseResult parsed =
        host::parseReplayCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    switch (parsed.action) {
    case host::Action::Help: std::fputs(host::replayHelpText().c_str(), stdout); return 0;
    case host::Action::Version: std::fputs(host::replayVersionLine().c_str(), stdout); return 0;
    case host::Action::Error:
        std::fprintf(stderr, "velmora-replay: %s\n%s", parsed.message.c_str(),
                     host::replayUsageLine().c_str());
        return 2;
    case host::Action::PrintConfig:
    case host::Action::SaveConfig:
    case host::Action::Run: break;
    }

    // The program reads its files from the current folder: when that lacks them, the run moves
    // to the data folder. The files named on the command line are the starting folder's.
    const std::string start = host::currentFolder();
    const host::DataFolder data =
        host::findDataFolder(options.dataPath, start, host::executablePath(), VELMORA_DATA_FROM_BIN);
    if (data.named && data.path.empty()) {
        std::fprintf(stderr, "velmora-replay: --data %s: no data files (%s) there\n",
                     options.dataPath->c_str(), host::kDataMarker);
        return 2;
    }
    // Moving, the names are made absolute (and the messages show them so); staying, they are
    // left as typed. A level named may be the player's or one that comes with the data files.
    const bool moving = !data.path.empty() && data.path != start;
    for (std::string* path : {&options.scriptPath, &options.pngDir, &options.screenPng, &options.videoPath}) {
        if (moving) {
            *path = host::absoluteFrom(start, *path);
        }
    }
    if (moving && !options.levelPath.empty()) {
        options.levelPath = host::inputFile(start, data, options.levelPath);
    }

    host::Script script;
    if (!options.scriptPath.empty()) {
        std::string message;
        auto loaded = host::loadScript(options.scriptPath, host::FrameOrder::Any, message);
        if (!loaded) {
            std::fprintf(stderr, "velmora-replay: %s\n", message.c_str());
            return 2;
        }
        script = std::move(*loaded);
        if (const std::string notice = host::cutNotice(options.scriptPath, script); !notice.empty()) {
            std::fprintf(stderr, "velmora-replay: %s\n", notice.c_str());
        }
    }

    if (!options.pngDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.pngDir, error);
        if (error) {
            std::fprintf(stderr, "velmora-replay: %s: %s\n", options.pngDir.c_str(), error.message().c_str());
            return 2;
        }
    }

    if (moving && ::chdir(data.path.c_str()) != 0) {
        std::fprintf(stderr, "velmora-replay: %s: %s\n", data.path.c_str(), std::strerror(errno));
        return 1;
    }

    // The video file is claimed before the program starts: a bad name or folder ends the run here.
    std::unique_ptr<ShownVideo> video;
    if (!options.videoPath.empty()) {
        std::string error;
        video = ShownVideo::open(options.videoPath, options.videoSize, options.progressLines, error);
        if (!video) {
            std::fprintf(stderr, "velmora-replay: %s\n", error.c_str());
            return 2;
        }
    }

    ReplayHost replay(options, script, video.get());
    platform::Machine machine(replay);
    replay.attach(machine);
    machine.setMousePresent(true);
    machine.setJoystick(script.usesJoystick);

    std::optional<std::string> mode = options.mode;
    if (!mode && script.mode) {
        // A recording shows the mode it was made in, without the menu.
        mode = std::to_string(*script.mode);
    }
    std::vector<char*> args{argv[0]};
    if (mode) {
        args.push_back(mode->data());
    }
    args.push_back(nullptr);
    const int status = runVelmora(static_cast<int>(args.size() - 1), args.data(), options.levelPath);
    replay.finish(machine);
    if (status == 1) {
        // A data file missing or refused: where the files were looked for.
        std::fputs(host::dataFolderNote(data, "velmora-replay").c_str(), stderr);
    }

    if (options.timedemo && replay.frames() > 0) {
        const double seconds = replay.loopSeconds();
        std::printf("%u frames, %.3f s, %.2f fps\n", replay.frames(), seconds,
                    seconds > 0 ? replay.frames() / seconds : 0.0);
    }
    std::fflush(stdout);
    if (video) {
        // A stopped run or a failed one leaves no video, not even a part of one.
        if (replay.stopSignal() != 0) {
            video->abandon();
            std::fprintf(stderr, "velmora-replay: stopped: %s not written\n", options.videoPath.c_str());
            return 128 + replay.stopSignal();
        }
        std::string error;
        if (replay.failed() || status != 0 || !video->finish(error)) {
            if (!error.empty()) {
                std::fprintf(stderr, "velmora-replay: %s\n", error.c_str());
            }
            video->abandon();
            return status != 0 ? status : 1;
        }
    }
    return status != 0 ? status : (replay.failed() ? 1 : 0);
}
