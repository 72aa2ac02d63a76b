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

int consoleKey()
{
    Machine& machine = Machine::current();
    Machine::Devices& d = machine.devices();
    core::enterCall(machine);
    uint8_t key = 0;
    if (d.bios.takeKey(key)) {
        return key;
    }
    const int byte = machine.host().consoleByte();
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
        // it and the BIOS's fills its buffer. The BIOS waits for keys with interrupts enabled.
        d.keyboard.deliver(makeCode);
        d.keyboard.deliver(static_cast<uint8_t>(makeCode | 0x80));
        const bool savedFlag = d.processor.interruptFlag;
        d.processor.interruptFlag = true;
        core::takeInterrupts(machine);
        d.processor.interruptFlag = savedFlag;
        if (d.bios.takeKey(key)) {
            return key;
        }
    }
    return character;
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
