// Standard input as the console key read sees it: one key from the terminal in raw mode, or one
// byte of standard input when that is not a terminal.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/machine.h"

namespace platform {

namespace {

// The terminal settings to put back. This is process state, not machine state: a signal
// handler must reach it, so it lives here and nowhere else.
struct TerminalRestore {
    termios saved{};
    volatile sig_atomic_t raw = 0;
    bool atexitRegistered = false;
    struct sigaction previous[3] = {};
};
TerminalRestore terminalState;

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void restoreTerminal()
{
    if (terminalState.raw != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminalState.saved);
        terminalState.raw = 0;
    }
}

extern "C" void restoreAndReraise(int signalNumber)
{
    restoreTerminal();
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] == signalNumber) {
            sigaction(signalNumber, &terminalState.previous[i], nullptr);
        }
    }
    raise(signalNumber);
}

void enterRaw()
{
    if (!terminalState.atexitRegistered) {
        std::atexit(restoreTerminal);
        terminalState.atexitRegistered = true;
    }
    termios raw = terminalState.saved;
    // Ctrl-C keeps its signal, as at a DOS prompt; the handler puts the terminal back first.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction action { };
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &action, &terminalState.previous[i]);
    }
    terminalState.raw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void leaveRaw()
{
    restoreTerminal();
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &terminalState.previous[i], nullptr);
    }
}

}   // namespace

StandardInput::StandardInput()
{
    terminal_ = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminalState.saved) == 0;
    if (terminal_) {
        enterRaw();
    }
}

StandardInput::~StandardInput()
{
    if (terminal_) {
        leaveRaw();
    }
}

int StandardInput::read(int timeoutMs, int wakeFd)
{
    unsigned char byte = 0;
    for (;;) {
        if (timeoutMs >= 0 || wakeFd >= 0) {
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            const int ready = poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0 || (p[0].revents == 0 && ready > 0)) {
                return kNothing;
            }
        }
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) {
            return byte;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return kClosed;   // end of input or an error
    }
}

int Host::consoleByte()
{
    StandardInput input;
    return input.read(-1);
}

}   // namespace platform
