// The DOS services the program uses: files of the current directory, the console key read,
// the millisecond delay and the ways out of the program.

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core.h"
#include "platform/devices.h"
#include "platform/pc.h"

namespace platform {

std::FILE* dosOpen(const char* path, const char* mode)
{
    std::string hostPath = path != nullptr ? path : "";
    std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
    return std::fopen(hostPath.c_str(), mode);
}

namespace {

// A key the keyboard has left in the BIOS buffer. The BIOS waits for keys with interrupts
// enabled, so the keyboard interrupts that are due are taken first.
bool takeBiosKey(Machine& machine, uint8_t& key)
{
    Machine::Devices& d = machine.devices();
    const bool savedFlag = d.processor.interruptFlag;
    d.processor.interruptFlag = true;
    core::takeInterrupts(machine);
    d.processor.interruptFlag = savedFlag;
    return d.bios.takeKey(key);
}

}   // namespace

int consoleKey()
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    core::enterCall(machine);
    uint8_t key = 0;
    if (d.bios.takeKey(key)) {
        return key;
    }
    int byte = machine.host().consoleByte();
    // A host with a keyboard of its own fills the BIOS buffer meanwhile; the first key from
    // either source is taken.
    while (byte == Host::kNoByteYet) {
        core::syncDisplay(machine);
        if (takeBiosKey(machine, key)) {
            return key;
        }
        byte = machine.host().consoleByte();
    }
    if (byte < 0) {
        // The end of the input is an error here, never an endless wait for a key.
        std::fputs("no key: standard input is closed\n", stderr);
        std::fflush(stderr);
        dosExit(1);
    }
    const uint8_t character = static_cast<uint8_t>(byte & 0xFF);
    const uint8_t makeCode = Bios::makeCodeFor(character);
    if (makeCode != 0) {
        // The key goes through the keyboard controller, so that the program's own handler sees
        // it and the BIOS's fills its buffer.
        d.keyboard.deliver(makeCode);
        d.keyboard.deliver(static_cast<uint8_t>(makeCode | 0x80));
        if (takeBiosKey(machine, key)) {
            return key;
        }
    }
    return character;
}

void dosWrite(int handle, const char* data, size_t size)
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    core::enterCall(machine);
    machine.host().consoleOutput(handle, data, size);
    const uint64_t now = machine.host().nowNs();
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<uint8_t>(data[i]);
        if (c == '\n') {
            // The run-time writes a text stream's line end as CR LF.
            d.bios.teletype('\r', d.vga, now);
        }
        if (c == '\t') {
            // The console device expands a tab to the next multiple of eight columns.
            do {
                d.bios.teletype(' ', d.vga, now);
            } while (d.bios.cursorColumn() % 8 != 0);
            continue;
        }
        d.bios.teletype(c, d.vga, now);
    }
}

void delayMs(unsigned ms)
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    core::enterCall(machine);
    Host& host = machine.host();
    const uint64_t end = host.nowNs() + static_cast<uint64_t>(ms) * 1000000u;
    // Idle from retrace to retrace, so that the host sees every one on the way.
    for (uint64_t now = host.nowNs(); now < end; now = host.nowNs()) {
        host.idleUntilNs(std::min(end, d.vga.nextRetraceStartNs(now)));
        core::syncDisplay(machine);
    }
}

void dosExit(int status)
{
    throw ProgramExit{status};
}

void abnormalTermination()
{
    throw ProgramExit{3, true};
}

}   // namespace platform
