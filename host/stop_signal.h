#pragma once
// SIGINT and SIGTERM from outside. Until the frame loop runs, they end the process at once
// (the console read puts the terminal back on its way out); from the first frame on, the front
// end catches them and ends the run through the program's own shut-down, as Esc does.

namespace host {

// Called at the first frame: from now on a stop signal is only noted.
void catchStopSignals();

// The signal noted since the last call, or 0.
int takeStopSignal();

}   // namespace host
