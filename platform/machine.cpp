/*
 * Ties the devices of one machine to the host's clock and to the program's port accesses. The
 * enter functions settle the display's time at the start of a call, readPort and writePort pick
 * the device, and takeDueInterrupts runs the keyboard handler once flag, mask and in-service bit
 * allow it. Input from the host comes in through the Machine methods, where keyboardInput alone
 * can run program code before it returns. Machines alive at once are chained through previous_,
 * with the newest in current_.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core.h"
#include "platform/devices.h"
#include "platform/ports.h"

namespace platform {

namespace {

// A hardware interrupt runs its handler with the interrupt flag clear and puts the flag back
// afterwards, also when the handler leaves by an exception (the program's end).
class HardwareInterruptScope {
public:
    explicit HardwareInterruptScope(Processor& processor)
        : processor_(processor), savedFlag_(processor.interruptFlag)
    {
        processor_.inHardwareInterrupt = true;
        processor_.interruptFlag = false;
    }
    ~HardwareInterruptScope()
    {
        processor_.interruptFlag = savedFlag_;
        processor_.inHardwareInterrupt = false;
    }
    HardwareInterruptScope(const HardwareInterruptScope&) = delete;
    HardwareInterruptScope& operator=(const HardwareInterruptScope&) = delete;

private:
    Processor& processor_;
    bool savedFlag_;
};

}   // namespace

// ---- the steps of a call ----------------------------------------------------------------------

uint64_t core::syncDisplay(Machine& machine)
{
    Vga& vga = machine.devices().vga;
    const uint64_t nowNs = machine.host().nowNs();
    if (vga.advanceTo(nowNs)) {
        // The frame the beam has just finished is what the monitor showed, rate text and all.
        machine.host().verticalRetrace(machine);
        // Latched only after the callback, so that a host looking at the machine from
        // verticalRetrace still finds the start address of the finished frame.
        vga.latchStartAddress();
    }
    return nowNs;
}

void core::enterCall(Machine& machine)
{
    syncDisplay(machine);
    enterUntimedCall(machine);
}

void core::enterUntimedCall(Machine& machine)
{
    machine.devices().poll.lastCallWasStatusRead = false;
}

uint64_t core::enterWrite(Machine& machine, uint16_t port)
{
    Machine::Devices& d = machine.devices();
    d.poll.lastCallWasStatusRead = false;
    // The port is tested first, so writeIsUnseen is asked about VGA ports only; a write to any
    // other port, such as the interrupt mask, takes the full sync.
    if (Vga::isVgaPort(port) && d.vga.writeIsUnseen(port)) {
        return d.vga.syncedNs();
    }
    return syncDisplay(machine);
}

void core::takeDueInterrupts(Machine& machine)
{
    Machine::Devices& d = machine.devices();
    // Everything is tested again on each round because the handler may change it. With a press and
    // a release queued, the first byte sets the in-service bit; if the handler sends its end of
    // interrupt, the second follows in the same call, otherwise it stays queued until a later call
    // finds the bit clear.
    while (d.processor.interruptFlag && !d.processor.inHardwareInterrupt &&
           (d.pic.inService & InterruptController::kKeyboardIrqBit) == 0 &&
           (d.pic.mask & InterruptController::kKeyboardIrqBit) == 0 && d.keyboard.hasPending()) {
        const uint8_t scanCode = d.keyboard.raise();
        d.pic.inService = static_cast<uint8_t>(d.pic.inService | InterruptController::kKeyboardIrqBit);
        d.trace.record(TraceEvent::Kind::Interrupt, 9, scanCode);
        // Lives for one round only: its destructor must clear inHardwareInterrupt before the loop
        // condition is read again, or the second of two queued bytes would be left waiting. While
        // it lives, a handler that sets the interrupt flag or ends the interrupt early still
        // cannot be entered a second time.
        HardwareInterruptScope scope(d.processor);
        if (InterruptHandler handler = d.processor.vectors[9]) {
            handler();
        }
    }
}

uint8_t core::readPort(Machine& machine, uint16_t portNumber)
{
    Machine::Devices& d = machine.devices();
    switch (portNumber) {
    case port::kPicCommand: return d.pic.inService;
    case port::kPicMask: return d.pic.mask;
    case port::kKeyboardData: return d.keyboard.data();
    case port::kSystemControlB: return d.keyboard.systemControlB();
    case port::kGamePort: return d.gamePort.read();
    default: break;
    }
    if (Vga::isVgaPort(portNumber)) {
        // The clock is read here, not passed in as for writePort, so successive reads can see the
        // beam move.
        return d.vga.readPort(portNumber, machine.host().nowNs());
    }
    return 0xFF;   // an empty bus
}

// Stores the value but runs no interrupt. A write that ends the interrupt or unmasks IRQ 1 may
// make a queued byte due, so the caller has to follow it with takeInterrupts. Ports that no device
// claims ignore the write.
void core::writePort(Machine& machine, uint16_t portNumber, uint8_t value, uint64_t nowNs)
{
    Machine::Devices& d = machine.devices();
    switch (portNumber) {
    case port::kPicCommand: d.pic.command(value); return;
    case port::kPicMask: d.pic.mask = value; return;
    case port::kSystemControlB: d.keyboard.writeSystemControlB(value); return;
    // The value does not matter: any write fires the one-shots.
    case port::kGamePort: d.gamePort.trigger(); return;
    default: break;
    }
    if (Vga::isVgaPort(portNumber)) {
        d.vga.writePort(portNumber, value, nowNs);
    }
}

// ---- the machine ------------------------------------------------------------------------------

// The machine that platform/pc.h reaches: the newest one alive.
Machine* Machine::current_ = nullptr;

Machine::Machine(Host& host)
    : host_(host), devices_(std::make_unique<Devices>(host.nowNs())), previous_(current_)
{
    // Only these two vectors start out filled; the others stay null until something sets them,
    // which is why takeDueInterrupts tests the handler before calling it.
    devices_->processor.vectors[0] = divideErrorHandler;
    devices_->processor.vectors[9] = biosKeyboardHandler;
    // The PC comes up in text mode.
    devices_->bios.setMode(0x03, devices_->vga, host.nowNs());
    // Comes last, so that if an earlier step throws, the previous machine is still the current
    // one.
    current_ = this;
}

Machine::~Machine()
{
    if (current_ == this) {
        current_ = previous_;
        return;
    }
    // Destroyed out of order: unlink from the chain of machines that become current in turn.
    for (Machine* m = current_; m != nullptr; m = m->previous_) {
        // With A, B and C made in that order, destroying B first sets C's previous_ to A. Without
        // this, C's end would make the dead B current.
        if (m->previous_ == this) {
            m->previous_ = previous_;
            return;
        }
    }
}

void Machine::noMachine()
{
    std::fputs("platform: the program reached the PC before a Machine was made\n", stderr);
    std::abort();
}

Host& Machine::host()
{
    return host_;
}
// The program's handler may run inside this call, on the caller's thread, and an exception it
// throws comes out here. When the flag is clear, IRQ 1 is masked or an interrupt is still in
// service, the byte just waits in the queue.
void Machine::keyboardInput(uint8_t scanCode)
{
    devices_->keyboard.deliver(scanCode);
    // The processor takes the interrupt between two instructions, not at its next port access:
    // a byte delivered while the flag is set is handled before the program goes on.
    core::takeInterrupts(*this);
}
void Machine::setMousePresent(bool present)
{
    devices_->mouse.setPresent(present);
}
void Machine::mouseMotion(int dxMickeys, int dyMickeys)
{
    devices_->mouse.motion(dxMickeys, dyMickeys);
}
void Machine::setMouseButtons(uint16_t buttons)
{
    devices_->mouse.setButtons(buttons);
}
void Machine::setJoystick(bool present, double x, double y)
{
    devices_->gamePort.setJoystick(present, x, y);
}

// Neither this nor the queries below call syncDisplay, so they report the display as the last sync
// left it.
void Machine::scanOut(Picture& picture) const
{
    devices_->vga.scanOut(picture);
}

bool Machine::textPictureUnchanged() const
{
    return devices_->vga.textPictureUnchanged();
}
uint64_t Machine::nextBlinkNs() const
{
    return devices_->vga.nextBlinkNs();
}
DisplayTiming Machine::timing() const
{
    return devices_->vga.timing();
}
bool Machine::graphicsMode() const
{
    return devices_->vga.graphicsMode();
}
uint16_t Machine::latchedStartAddress() const
{
    return devices_->vga.latchedStartAddress();
}
const uint8_t (&Machine::dac() const)[256][3]
{
    return devices_->vga.dac();
}
const uint8_t* Machine::plane(int index) const
{
    return devices_->vga.plane(index);
}
// Counts from the host's present time, not from the last sync, and does not advance the display.
uint64_t Machine::nextVerticalRetraceNs() const
{
    return devices_->vga.nextRetraceStartNs(host_.nowNs());
}

uint8_t Machine::crtc(uint8_t index) const
{
    return devices_->vga.crtc(index);
}
uint8_t Machine::sequencer(uint8_t index) const
{
    return devices_->vga.sequencer(index);
}
uint8_t Machine::graphicsController(uint8_t index) const
{
    return devices_->vga.graphicsController(index);
}
uint8_t Machine::attribute(uint8_t index) const
{
    return devices_->vga.attribute(index);
}
uint8_t Machine::miscOutput() const
{
    return devices_->vga.miscOutput();
}
const std::vector<uint8_t>& Machine::biosKeyBuffer() const
{
    return devices_->bios.keyBuffer();
}
int Machine::mouseCursorLevel() const
{
    return devices_->mouse.cursorLevel();
}

// Switching the trace off keeps the events recorded so far; they wait for takeTrace.
void Machine::setTrace(bool on)
{
    devices_->trace.on = on;
}

std::vector<TraceEvent> Machine::takeTrace()
{
    std::vector<TraceEvent> events;
    // The swap leaves the trace empty and its switch as it was, so the next call returns only
    // events recorded after this one.
    events.swap(devices_->trace.events);
    return events;
}

}   // namespace platform
