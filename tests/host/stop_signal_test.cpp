// Stop signals once the frame loop runs: taken at a frame boundary, or the process ends by
// itself a second later, at once on a second signal, with the terminal put back.

#include "host/shared/stop_signal.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// Runs body in a child process on a terminal of its own and returns how the child ended, or
// -1 when it did not end within a minute (then it is killed). echoAfter tells whether the
// terminal echoes once the child is gone.
int runChild(const std::function<void()>& body, bool& echoAfter)
{
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        body();
        _exit(99);   // the body must not return
    }
    EXPECT_GT(child, 0) << std::strerror(errno);
    int status = 0;
    int result = -1;
    for (int waited = 0; waited < 6000; ++waited) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result = status;
            break;
        }
        const timespec pause{0, 10000000L};
        nanosleep(&pause, nullptr);
    }
    if (result == -1) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    termios settings{};
    echoAfter = tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    close(terminal);
    return result;
}

// The child's terminal without echo, as a program that reads raw keys leaves it.
void echoOff()
{
    termios settings{};
    tcgetattr(STDIN_FILENO, &settings);
    settings.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

[[noreturn]] void stuckInAFrame()
{
    for (;;) {
        pause();
    }
}

struct StopCase {
    const char* what;
    std::function<void()> child;
    int status;   // the child's exit status
};

TEST(StopSignal, EndsTheRunHoweverTheProgramIsStuck)
{
    // clang-format off
    const StopCase cases[] = {
        {"taken at a frame boundary: the program's own way out",
         [] {
             host::catchStopSignals();
             raise(SIGTERM);
             const int signal = host::takeStopSignal();
             // Well past the second a stuck frame is given: nothing ends the run from outside.
             const timespec wait{1, 500000000L};
             nanosleep(&wait, nullptr);
             _exit(signal == SIGTERM && host::takeStopSignal() == 0 ? 0 : 98);
         }, 0},
        {"SIGHUP (a closed terminal) taken at a frame boundary",
         [] {
             host::catchStopSignals();
             raise(SIGHUP);
             _exit(host::takeStopSignal() == SIGHUP ? 0 : 98);
         }, 0},
        {"SIGHUP, no frame boundary",
         [] { host::catchStopSignals(); echoOff(); raise(SIGHUP); stuckInAFrame(); }, 128 + SIGHUP},
        {"no frame boundary within a second",
         [] { host::catchStopSignals(); echoOff(); raise(SIGTERM); stuckInAFrame(); }, 128 + SIGTERM},
        {"SIGINT, no frame boundary",
         [] { host::catchStopSignals(); echoOff(); raise(SIGINT); stuckInAFrame(); }, 128 + SIGINT},
        {"a second signal before any boundary",
         [] { host::catchStopSignals(); echoOff(); raise(SIGINT); raise(SIGTERM); stuckInAFrame(); },
         128 + SIGTERM},
        {"a second signal after the first was taken",
         [] {
             host::catchStopSignals();
             echoOff();
             raise(SIGTERM);
             host::takeStopSignal();
             raise(SIGINT);
             _exit(97);   // the second signal must end the process inside raise
         }, 128 + SIGINT},
    };
    // clang-format on
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool echo = false;
        const int raw = runChild(c.child, echo);
        ASSERT_NE(raw, -1) << "the child did not end";
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        EXPECT_TRUE(echo) << "the terminal was not put back";
    }
}

}   // namespace
