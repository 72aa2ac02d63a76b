#include "host/shared/stop_signal.h"

#include <semaphore.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>
#include <thread>

namespace host {

namespace {

// How long a stop request may wait for a frame boundary before the process ends without it.
constexpr long kGraceNs = 1000000000L;

std::atomic<int> pending{0};      // noted, not yet taken by a frame boundary
std::atomic<int> requested{0};    // the first signal; any signal after it ends the run at once
std::atomic<bool> taken{false};   // a frame boundary took the request
sem_t wake;                       // posted by the handler: the watchdog starts its second

// The terminal as the frame loop found it, put back before an exit that skips the program's
// own shut-down.
termios terminalAtStart{};
bool haveTerminal = false;

// Only async-signal-safe calls: it runs in the handler or the watchdog.
[[noreturn]] void endNow(int signal)
{
    if (haveTerminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminalAtStart);
    }
    _exit(128 + signal);
}

extern "C" void noteStopSignal(int signal)
{
    int none = 0;
    if (!requested.compare_exchange_strong(none, signal)) {
        endNow(signal);
    }
    pending = signal;
    sem_post(&wake);
}

void watch()
{
    while (sem_wait(&wake) != 0) {
        // EINTR: a signal arrived while waiting; wait on.
    }
    // The request is taken at the next frame boundary, or the process ends a second after it.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (taken) {
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedNs = (now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec);
        if (elapsedNs >= kGraceNs) {
            endNow(requested);
        }
        const timespec pause{0, 10000000L};
        nanosleep(&pause, nullptr);
    }
}

}   // namespace

void catchStopSignals()
{
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    haveTerminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminalAtStart) == 0;
    sem_init(&wake, 0, 0);
    try {
        std::thread(watch).detach();
    } catch (const std::system_error&) {
        // A build without threads (the browser's): a request waits for its frame boundary.
    }

    struct sigaction action { };
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal asks the same: the program's own way out, a recording closed whole.
    sigaction(SIGHUP, &action, nullptr);
}

int takeStopSignal()
{
    const int signal = pending.exchange(0);
    if (signal != 0) {
        taken = true;
    }
    return signal;
}

}   // namespace host
