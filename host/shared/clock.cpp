/*
 * Gives the steady clock's reading as whole nanoseconds; only differences between readings mean
 * anything.
 */
#include "host/shared/clock.h"

#include <chrono>

namespace host {

uint64_t steadyNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}   // namespace host
