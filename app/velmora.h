#pragma once
// The program: its static devices, start-up and exit routines, main routine and frame loop.
// A front end sets up the emulated machine and then runs the program on it.

namespace platform {
class Machine;
}

#include <string>

// Runs the whole program, static objects and exit routines included, as the DOS run-time did,
// and returns its exit status. With a level file, that is the world in place of the built-in
// room.
int runVelmora(int argc, char** argv, const std::string& levelFile = {});

// Between two frames, on the machine's thread: the level file read again and put in place of
// the world. The player stays where it stands if that is inside the new world, else goes to its
// start. A file that does not load leaves the world as it was, with the reason in error.
bool reloadLevel(const std::string& path, std::string& error);
