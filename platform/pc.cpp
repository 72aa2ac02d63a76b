// platform/pc.h on the current Machine: ports, vectors, the interrupt flag, the BIOS and driver
// calls, the video memory window and the frame timer.

#include "platform/pc.h"

#include "platform/core.h"
#include "platform/devices.h"
#include "platform/ports.h"

namespace platform {

namespace {

// A software interrupt runs its handler with the interrupt flag clear, like the INT
// instruction, and the flag comes back with the handler's return.
class SoftwareInterruptScope {
public:
    explicit SoftwareInterruptScope(Processor& processor)
        : processor_(processor), savedFlag_(processor.interruptFlag)
    {
        processor_.interruptFlag = false;
    }
    ~SoftwareInterruptScope() { processor_.interruptFlag = savedFlag_; }
    SoftwareInterruptScope(const SoftwareInterruptScope&) = delete;
    SoftwareInterruptScope& operator=(const SoftwareInterruptScope&) = delete;

private:
    Processor& processor_;
    bool savedFlag_;
};

// The read happens at syncedNs, the time the display was brought up to for it.
uint8_t readInputStatus1(Machine& machine, uint16_t port, uint64_t syncedNs)
{
    Machine::Devices& d = machine.devices();
    const bool sameRun = d.poll.lastCallWasStatusRead;
    uint64_t readNs = syncedNs;
    if (sameRun && d.poll.polling) {
        // The program spins on the retrace bit: let the host sleep (or jump) to its next change.
        // A spinning processor sees the change as it happens, however late a real-time host
        // wakes; a retrace is a few lines short, far less than a host's sleep may overrun.
        const uint64_t change = d.vga.nextRetraceChangeNs(readNs);
        machine.host().idleUntilNs(change);
        core::syncDisplay(machine);
        readNs = change;
    }
    const uint8_t value = d.vga.readPort(port, readNs);
    const bool retrace = (value & 0x08) != 0;
    d.poll.polling = sameRun && retrace == d.poll.lastRetraceBit;
    d.poll.lastRetraceBit = retrace;
    d.poll.lastCallWasStatusRead = true;
    return value;
}

}   // namespace

uint8_t inb(uint16_t port)
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    const uint64_t syncedNs = core::syncDisplay(machine);
    uint8_t value = 0;
    if (d.vga.isInputStatus1(port)) {
        value = readInputStatus1(machine, port, syncedNs);
    } else {
        d.poll.lastCallWasStatusRead = false;
        value = core::readPort(machine, port);
    }
    d.trace.record(TraceEvent::Kind::In, port, value);
    return value;
}

void outb(uint16_t port, uint8_t value)
{
    Machine& machine = Machine::current();
    const uint64_t nowNs = core::enterWrite(machine, port);
    machine.devices().trace.record(TraceEvent::Kind::Out, port, value);
    core::writePort(machine, port, value, nowNs);
    // An end of interrupt or an unmasked IRQ 1 lets the controller raise the next byte at once.
    core::takeInterrupts(machine);
}

void outw(uint16_t port, uint16_t value)
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    // The map mask, written for every column and text plane drawn, straight to the register:
    // the sequencer index and the mask are what the two byte writes below leave, and neither
    // needs the clock (Vga::writeIsUnseen).
    if (port == port::kSequencerIndex && (value & 0xFF) == Vga::kMapMaskIndex) {
        d.poll.lastCallWasStatusRead = false;
        d.trace.record(TraceEvent::Kind::OutWord, port, value);
        d.vga.writeMapMask(static_cast<uint8_t>(value >> 8));
        core::takeInterrupts(machine);
        return;
    }
    const uint64_t lowNs = core::enterWrite(machine, port);
    d.trace.record(TraceEvent::Kind::OutWord, port, value);
    core::writePort(machine, port, static_cast<uint8_t>(value & 0xFF), lowNs);
    // The high byte goes to the data port under the index the low byte has just set: the map
    // mask, written for every column drawn, needs no clock.
    const auto high = static_cast<uint16_t>(port + 1);
    const uint64_t highNs = core::enterWrite(machine, high);
    core::writePort(machine, high, static_cast<uint8_t>(value >> 8), highNs);
    core::takeInterrupts(machine);
}

InterruptHandler getVector(uint8_t number)
{
    Machine& machine = Machine::current();
    core::enterCall(machine);
    machine.devices().trace.record(TraceEvent::Kind::GetVector, number, 0);
    return machine.devices().processor.vectors[number];
}

void setVector(uint8_t number, InterruptHandler handler)
{
    Machine& machine = Machine::current();
    core::enterCall(machine);
    machine.devices().trace.record(TraceEvent::Kind::SetVector, number, 0);
    machine.devices().processor.vectors[number] = handler;
}

void disableInterrupts()
{
    Machine& machine = Machine::current();
    core::enterUntimedCall(machine);
    machine.devices().processor.interruptFlag = false;
}

void enableInterrupts()
{
    Machine& machine = Machine::current();
    core::enterUntimedCall(machine);
    machine.devices().processor.interruptFlag = true;
    core::takeInterrupts(machine);
}

bool interruptsEnabled()
{
    return Machine::current().devices().processor.interruptFlag;
}

void int86(uint8_t number, Registers& regs)
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    core::enterCall(machine);
    d.trace.record(TraceEvent::Kind::Interrupt, number, regs.ax);
    switch (number) {
    case 0x10: {
        if ((regs.ax >> 8) == 0x00) {
            machine.host().videoModeSetting(machine);
        }
        const Bios::ModeChange change = d.bios.videoService(regs, d.vga, machine.host().nowNs());
        if (change != Bios::ModeChange::None) {
            machine.host().videoModeSet(machine, change == Bios::ModeChange::Graphics);
        }
        break;
    }
    case 0x33: d.mouse.call(regs); break;
    default: {
        // Any other number goes to its vector's handler; an empty vector returns at once.
        {
            SoftwareInterruptScope scope(d.processor);
            if (InterruptHandler handler = d.processor.vectors[number]) {
                handler();
            }
        }
        // The return from the interrupt puts the flag back; what waited for it is taken now.
        core::takeInterrupts(machine);
        break;
    }
    }
}

const uint8_t* romPointer(uint16_t segment, uint16_t offset)
{
    return Machine::current().devices().bios.romPointer(segment, offset);
}

uint32_t biosTicks()
{
    Machine& machine = Machine::current();
    return machine.devices().bios.ticks(machine.host().nowNs());
}

void videoStore(uint16_t offset, uint8_t value)
{
    Machine::current().devices().vga.store(offset, value);
}

void videoFill(uint16_t offset, uint16_t count, uint8_t value)
{
    Machine::current().devices().vga.fill(offset, count, value);
}

uint8_t videoLoad(uint16_t offset)
{
    return Machine::current().devices().vga.load(offset);
}

uint8_t* selectedPlane()
{
    return Machine::current().devices().vga.selectedPlane();
}

void frameTimerStart()
{
    Machine& machine = Machine::current();
    core::enterCall(machine);
    machine.host().frameTimerStart();
}

void frameTimerStop()
{
    Machine& machine = Machine::current();
    core::enterCall(machine);
    machine.host().frameTimerStop();
}

uint32_t frameTimerElapsed()
{
    Machine& machine = Machine::current();
    core::enterCall(machine);
    return machine.host().frameTimerElapsed();
}

}   // namespace platform
