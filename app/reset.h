#pragma once
// The program's global state as a whole.

// Every global of the program back to its start value, the blocks its modules own (the view's
// buffers, the sky and the floor block) freed. The texture set is only let go, not freed: it is
// the main routine's, and a test may lend one. The interrupt hooks are left to the start-up and
// exit routines that set them. For test fixtures: the program itself starts once.
void resetProgramState();
