// velmora: the program in a window. The emulated PC runs on a thread of its own and keeps its own
// time (window_host.h); the window (sdl_front_end.h) shows its latest finished frame at the host
// display's pace and hands it keys, mouse motion and the first game controller. A front end as
// CONTRIBUTING.md's "A front end" says.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/velmora.h"
#include "host/shared/data_folder.h"
#include "host/shared/script.h"
#include "host/window/input_queue.h"
#include "host/window/latest_frame.h"
#include "host/window/options.h"
#include "host/window/sdl_front_end.h"
#include "host/window/walk_video.h"
#include "host/window/window_host.h"
#include "platform/machine.h"
#include "world/level.h"

namespace {

// The level as a recording names it: the file's name and the digest of its bytes. A file that
// cannot be read is left for the program to report.
std::optional<host::RecordedLevel> levelIdentity(const std::string& path, std::string& title)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = std::filesystem::path(path).filename().string();
    title = levelTitle(bytes, name);
    return host::RecordedLevel{name, levelDigest(bytes)};
}

std::string levelText(const std::optional<host::RecordedLevel>& level)
{
    return level ? "level " + level->name + " (digest " + level->digest + ")" : "the built-in room";
}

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
    for (const std::string& note : options.notes) {
        std::fprintf(stderr, "velmora: --bind: %s\n", note.c_str());
    }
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

    // The program reads its files from the current folder: when that lacks them, the run moves to
    // the data folder. What the player names is relative to the folder velmora started in.
    const std::string start = host::currentFolder();
    const host::DataFolder data =
        host::findDataFolder(options.dataPath, start, host::executablePath(), VELMORA_DATA_FROM_BIN);
    if (data.named && data.path.empty()) {
        std::fprintf(stderr, "velmora: --data %s: no data files (%s) there\n", options.dataPath->c_str(),
                     host::kDataMarker);
        return 2;
    }
    // Moving, the names are made absolute (and the messages show them so); staying, they are
    // left as typed. A level named may be the player's or one that comes with the data files.
    const bool moving = !data.path.empty() && data.path != start;
    for (std::optional<std::string>* path : {&options.recordPath, &options.playPath}) {
        if (moving && path->has_value()) {
            **path = host::absoluteFrom(start, **path);
        }
    }
    if (moving && options.levelPath) {
        options.levelPath = host::inputFile(start, data, *options.levelPath);
    }
    options.shotsPath = host::picturesFolder(options.shotsPath, start);
    // A video, like a screenshot, goes to the pictures folder unless its name is absolute.
    if (options.videoPath && !options.videoPath->empty() && (*options.videoPath)[0] != '/') {
        std::string error;
        if (options.shotsPath->empty()) {
            std::fprintf(stderr,
                         "velmora: --video %s: neither XDG_PICTURES_DIR nor HOME names a folder for it "
                         "(--shots DIR names one)\n",
                         options.videoPath->c_str());
            return 2;
        }
        if (!host::makeFolder(*options.shotsPath, error)) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            return 1;
        }
        options.videoPath = host::absoluteFrom(*options.shotsPath, *options.videoPath);
    }

    std::optional<host::RecordedLevel> level;
    if (options.levelPath) {
        level = levelIdentity(*options.levelPath, options.levelTitle);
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
        if (const std::string notice = host::cutNotice(*options.playPath, played); !notice.empty()) {
            std::fprintf(stderr, "velmora: %s\n", notice.c_str());
        }
        // What would sit at the menu or fail inside the program is refused here.
        if (const std::string refusal = host::checkPlayable(*options.playPath, played, options);
            !refusal.empty()) {
            std::fprintf(stderr, "velmora: %s\n", refusal.c_str());
            return 2;
        }
        // The same bytes under another file name are the same world.
        const bool sameWorld = played.level.has_value() == level.has_value() &&
                               (!level || played.level->digest == level->digest);
        if (!sameWorld && !options.force) {
            std::fprintf(stderr, "velmora: %s was recorded in %s, not in %s; --force plays it anyway\n",
                         options.playPath->c_str(), levelText(played.level).c_str(),
                         levelText(level).c_str());
            return 2;
        }
        if (!options.mode && played.mode) {
            options.mode = std::to_string(*played.mode);
        }
    }
    if (options.mode) {
        if (const std::string note = host::modeArgumentNote(*options.mode); !note.empty()) {
            std::fprintf(stderr, "velmora: %s\n", note.c_str());
        }
    }
    // A video is made from a recording of the walk: the one played, the one asked for, or one
    // of its own in a temporary folder.
    std::string videoSource;
    std::string temporaryFolder;
    if (options.videoPath) {
        if (std::string message; !host::checkWalkVideo(*options.videoPath, options.videoSize, message)) {
            std::fprintf(stderr, "velmora: %s\n", message.c_str());
            return 2;
        }
        if (options.playPath) {
            videoSource = *options.playPath;
        } else if (options.recordPath) {
            videoSource = *options.recordPath;
        } else {
            const char* tmp = std::getenv("TMPDIR");
            std::string folder =
                std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/velmora-walk-XXXXXX";
            if (mkdtemp(folder.data()) == nullptr) {
                std::fprintf(stderr, "velmora: %s: %s\n", folder.c_str(), std::strerror(errno));
                return 1;
            }
            temporaryFolder = folder;
            videoSource = folder + "/walk.txt";
            options.recordPath = videoSource;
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

    if (moving && ::chdir(data.path.c_str()) != 0) {
        std::fprintf(stderr, "velmora: %s: %s\n", data.path.c_str(), std::strerror(errno));
        return 1;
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
    bool videoFailed = false;   // the walk ended well, its video did not
    std::thread machineThread([&] {
        host::WindowHost windowHost(frontEnd, input, frames);
        platform::Machine machine(windowHost);
        windowHost.attach(machine);
        machine.setMousePresent(true);
        machine.setJoystick(joystick);
        if (options.playPath) {
            machine.setJoystick(played.usesJoystick);
            windowHost.play(played);
        } else if (options.recordPath) {
            windowHost.record(recorder, level);
        }
        if (options.watch) {
            windowHost.watch(*options.levelPath);
        }
        const bool opened = windowHost.openWindow();
        if (!opened) {
            status = 1;   // the front end has said why
        } else {
            status = runVelmora(static_cast<int>(programArgs.size()) - 1, programArgs.data(),
                                options.levelPath.value_or(""));
            // A data file missing or refused: where the files were looked for, and how to name
            // another folder.
            const std::string note = status == 1 ? host::dataFolderNote(data, "velmora") : "";
            std::fputs(note.c_str(), stderr);
            if (status != 0 && isatty(STDERR_FILENO) == 0) {
                windowHost.holdOnFailure(machine, note);
            }
        }
        if (options.videoPath && status == 0) {
            // The window stays open, its title showing the progress.
            std::string message;
            if (!recorder.close(message)) {
                std::fprintf(stderr, "velmora: %s\n", message.c_str());
                status = 1;
            } else if (const int signal = windowHost.stopSignal(); signal != 0) {
                std::fprintf(stderr, "velmora: stopped: %s not written\n", options.videoPath->c_str());
                status = 128 + signal;
            } else {
                status = host::writeWalkVideo(videoSource, *options.videoPath, options.videoSize,
                                              options.levelPath.value_or(""), frontEnd);
                videoFailed = status != 0 && status < 128;
            }
        }
        frontEnd.machineFinished();
        if (options.stats && opened) {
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
    if (!temporaryFolder.empty()) {
        // A walk whose video was not written is kept, for velmora-replay --video to try again.
        if (videoFailed) {
            std::fprintf(stderr, "velmora: the walk's recording is kept in %s\n", videoSource.c_str());
        } else {
            std::error_code error;
            std::filesystem::remove_all(temporaryFolder, error);
        }
    }
    // SDL stays loaded to the end: the display libraries it opened keep what they allocated,
    // and the leak checker can still name them.
    return status;
}
