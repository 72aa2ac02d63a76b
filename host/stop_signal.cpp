/*
 * A handler notes SIGINT or SIGTERM in one shared variable, which takeStopSignal reads and resets;
 * until then a second signal overwrites the first, and SA_RESTART resumes interrupted reads.
 */
#include "host/stop_signal.h"

#include <csignal>

namespace host {

namespace {

volatile std::sig_atomic_t pending = 0;

extern "C" void noteStopSignal(int signal)
{
    pending = signal;
}

}   // namespace

void catchStopSignals()
{
    struct sigaction action { };
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int takeStopSignal()
{
    const int signal = pending;
    pending = 0;
    return signal;
}

}   // namespace host
