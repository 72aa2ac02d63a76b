#pragma once
// The steps every call into the machine is made of, shared by the files that implement
// platform/pc.h.

#include <cstdint>

#include "platform/devices.h"
#include "platform/machine.h"

namespace platform::core {

// Brings the display up to the host's time: latches the start address and tells the host when
// a vertical retrace has begun since the last call. Returns the time it brought it to.
uint64_t syncDisplay(Machine& machine);
// syncDisplay, and the end of a run of input status reads.
void enterCall(Machine& machine);
// The start of a call that neither reads the time nor changes the picture, such as a change of
// the interrupt flag: it ends a run of input status reads and reads no clock. What the beam did
// meanwhile is seen at the next call that syncs.
void enterUntimedCall(Machine& machine);
// The start of a port write, and its time: a write the beam and the picture cannot see (see
// Vga::writeIsUnseen) reads no clock and takes the time of the last sync; any other is
// enterCall's.
uint64_t enterWrite(Machine& machine, uint16_t port);
// Runs the keyboard interrupts that are due: interrupt flag set, IRQ 1 not in service and not
// masked, a byte in the controller. Called at every instant at which one of these comes true,
// so that a pending interrupt is never left for a later port access.
void takeDueInterrupts(Machine& machine);
inline void takeInterrupts(Machine& machine)
{
    // At almost every call no byte waits in the controller, and nothing else need be looked at.
    if (machine.devices().keyboard.hasPending()) {
        takeDueInterrupts(machine);
    }
}

uint8_t readPort(Machine& machine, uint16_t port);
void writePort(Machine& machine, uint16_t port, uint8_t value, uint64_t nowNs);

}   // namespace platform::core
