#pragma once
// The steps every call into the machine is made of, shared by the files that implement
// platform/pc.h.

#include <cstdint>

#include "platform/machine.h"

namespace platform::core {

// Brings the display up to the host's time: latches the start address and tells the host when
// a vertical retrace has begun since the last call.
void syncDisplay(Machine& machine);
// syncDisplay, and the end of a run of input status reads.
void enterCall(Machine& machine);
// Runs the keyboard interrupts that are due: interrupt flag set, IRQ 1 not in service and not
// masked, a byte in the controller. Called at every instant at which one of these comes true,
// so that a pending interrupt is never left for a later port access.
void takeInterrupts(Machine& machine);

uint8_t readPort(Machine& machine, uint16_t port);
void writePort(Machine& machine, uint16_t port, uint8_t value);

}   // namespace platform::core
