#pragma once
// The text menu that asks for the display mode when the command line names none.

#include <cstdint>

// Lists the modes, waits for a digit 1 .. modeCount and returns the zero-based mode index.
// Other keys are ignored; closed input ends the program with status 1.
int16_t selectMode();
