#pragma once
// What one Machine is made of. Only the platform's own files and its tests look inside.

#include <cstdint>
#include <vector>

#include "platform/bios.h"
#include "platform/game_port.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"

namespace platform {

struct Processor {
    InterruptHandler vectors[256] = {};
    bool interruptFlag = true;
    bool inHardwareInterrupt = false;   // handlers never nest
};

// Two reads of input status 1 in a row that see the same retrace bit mean the program polls it.
struct RetracePoll {
    bool lastCallWasStatusRead = false;
    bool lastRetraceBit = false;
    bool polling = false;
};

struct Trace {
    bool on = false;
    std::vector<TraceEvent> events;

    void record(TraceEvent::Kind kind, uint16_t port, uint16_t value)
    {
        if (on) {
            events.push_back(TraceEvent{kind, port, value});
        }
    }
};

struct Machine::Devices {
    explicit Devices(uint64_t nowNs) : vga(nowNs), bios(nowNs) { }

    Vga vga;
    Bios bios;
    Processor processor;
    InterruptController pic;
    KeyboardController keyboard;
    MouseDriver mouse;
    GamePort gamePort;
    RetracePoll poll;
    Trace trace;
};

}   // namespace platform
