/*
 * Prints a false VELMORA_ASSERT condition's text and place, then ends the program.
 */
#include "support/check.h"

#include <cstdio>

#include "platform/pc.h"

void assertionFailed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    // The message must be out before termination.
    std::fflush(stderr);
    platform::abnormalTermination();
}
