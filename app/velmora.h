#pragma once
// The program: its static devices, start-up and exit routines, main routine and frame loop.
// A front end sets up the emulated machine and then runs the program on it.

namespace platform {
class Machine;
}

// Runs the whole program, static objects and exit routines included, as the DOS run-time did,
// and returns its exit status.
int runVelmora(int argc, char** argv);
