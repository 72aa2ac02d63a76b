/*
 * Makes a video of a recorded walk by running a second program, velmora-replay, and relaying what
 * it says. checkWalkVideo tries the size and the output name early, before main opens the window.
 * writeWalkVideo runs later on the machine thread, once the recording is closed: it starts the
 * runner with its stderr on a pipe, sends progress lines to the window's title and other lines to
 * stderr, and turns the runner's end into an exit status. The pipe's end of file ends the reading,
 * and only then is the child waited for.
 */
#include "host/window/walk_video.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/shared/stop_signal.h"
#include "host/video/video_writer.h"
#include "host/window/sdl_front_end.h"

namespace host {

namespace {

// The runner lives beside this program (build/host, or wherever both were installed).
std::string replayProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("velmora-replay") : (self.parent_path() / "velmora-replay").string();
}

}   // namespace

bool checkWalkVideo(const std::string& path, const std::string& size, std::string& error)
{
    int width = 0;
    int height = 0;
    // An empty size is accepted here, and writeWalkVideo then leaves --video-size out.
    if (!size.empty() && !parseVideoSize(size, width, height, error)) {
        error = "--video-size " + error;
        return false;
    }
    std::unique_ptr<VideoWriter> trial = VideoWriter::create(path, error);
    if (!trial) {
        return false;
    }
    trial->abandon();
    return true;
}

int writeWalkVideo(const std::string& recording, const std::string& path, const std::string& size,
                   const std::string& level, SdlFrontEnd& frontEnd)
{
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both ends out of the runner, except for the copy that dup2 makes as its
    // stderr. Once the parent's write end is closed too, the runner's exit gives end of file.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "velmora: %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string program = replayProgram();
    std::vector<std::string> args{program, "--script", recording, "--video", path, "--progress"};
    if (!size.empty()) {
        args.insert(args.end(), {"--video-size", size});
    }
    if (!level.empty()) {
        args.insert(args.end(), {"--level", level});
    }
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, pipeEnds[1], STDERR_FILENO);
    // A group of its own: a Ctrl+C at the terminal reaches this program, which passes on one stop
    // request (a second signal would end the runner before it removes its part file).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A child inherits blocked and ignored signals; without these two settings the SIGTERM sent
    // below might never reach the runner.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        std::fprintf(stderr, "velmora: %s: cannot start %s: %s\n", path.c_str(), program.c_str(),
                     std::strerror(spawned));
        return 1;
    }

    const bool terminal = isatty(STDERR_FILENO) == 1;
    // A close asked for before the video began does not cancel it; only a later one does.
    const bool closedBefore = frontEnd.closeRequested();
    const std::string progressStart = path + ": ";
    bool lineShown = false;   // a progress line is on the terminal, without its end
    bool stopping = false;
    std::string pending;
    auto handleLine = [&](const std::string& line) {
        // With path walk.mkv, "walk.mkv: 120 frames" counts as progress, while "walk.mkv: disk
        // full" is printed as a message.
        if (line.compare(0, progressStart.size(), progressStart) == 0 &&
            line.find(" frames") != std::string::npos) {
            frontEnd.setTitleNote("writing " + line);
            if (terminal) {
                const std::string shown = "\r" + line + "\033[K";
                lineShown = ::write(STDERR_FILENO, shown.data(), shown.size()) > 0;
            }
            return;
        }
        if (lineShown) {
            std::fputc('\n', stderr);
            lineShown = false;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    for (;;) {
        // SIGTERM is sent once, and reading goes on so that the runner's last messages still come
        // through.
        if (!stopping && (takeStopSignal() != 0 || (!closedBefore && frontEnd.closeRequested()))) {
            stopping = true;
            kill(child, SIGTERM);
        }
        pollfd in{pipeEnds[0], POLLIN, 0};
        // The 100 ms limit lets a stop request be noticed while the runner is silent.
        const int ready = poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        pending.append(buffer, static_cast<size_t>(n));
        // A read may end mid-line: "ab\ncd" handles "ab" and keeps "cd" for the next read.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            handleLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    ::close(pipeEnds[0]);
    if (!pending.empty()) {
        handleLine(pending);
    }
    if (lineShown) {
        std::fputc('\n', stderr);
    }
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    frontEnd.setTitleNote("");
    // A runner killed by SIGTERM (15) gives 143; main keeps a temporary recording only for a
    // failure below 128.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

}   // namespace host
