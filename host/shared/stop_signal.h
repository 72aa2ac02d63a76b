#pragma once
// SIGINT, SIGTERM and SIGHUP (a closed terminal) from outside. Until the frame loop runs, they
// end the process at once (the console read puts the terminal back on its way out); from the
// first frame on, the front end catches them and ends the run through the program's own
// shut-down, as Esc does. A run stuck inside a frame still ends: when no frame boundary takes
// the request within a second, or on a second signal, the process puts the terminal back and
// exits at once with status 128 + the signal's number.

namespace host {

// Called at the first frame: from now on a stop signal is only noted, and a watchdog waits for
// a frame boundary to take it.
void catchStopSignals();

// The signal noted since the last call, or 0. Called at every frame boundary.
int takeStopSignal();

}   // namespace host
