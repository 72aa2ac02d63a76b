// The console byte a host reads unless it has its own source: one key from the terminal in raw
// mode, or one byte of standard input when that is not a terminal.

#include <cerrno>
#include <csignal>
#include <cstdlib>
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
TerminalRestore terminal;

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void restoreTerminal()
{
    if (terminal.raw != 0) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
        terminal.raw = 0;
    }
}

extern "C" void restoreAndReraise(int signalNumber)
{
    restoreTerminal();
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] == signalNumber) {
            sigaction(signalNumber, &terminal.previous[i], nullptr);
        }
    }
    raise(signalNumber);
}

void enterRaw()
{
    if (!terminal.atexitRegistered) {
        std::atexit(restoreTerminal);
        terminal.atexitRegistered = true;
    }
    termios raw = terminal.saved;
    // Ctrl-C keeps its signal, as at a DOS prompt; the handler puts the terminal back first.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction action { };
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &action, &terminal.previous[i]);
    }
    terminal.raw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void leaveRaw()
{
    restoreTerminal();
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &terminal.previous[i], nullptr);
    }
}

int readOneByte()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) {
            return byte;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return -1;   // end of input or an error
    }
}

}   // namespace

int Host::consoleByte()
{
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &terminal.saved) != 0) {
        return readOneByte();
    }
    enterRaw();
    const int byte = readOneByte();
    leaveRaw();
    return byte;
}

}   // namespace platform
