#pragma once
// The keyboard: an interrupt 9 handler of our own that keeps a table of key states.

#include <cstdint>

#include "platform/pc.h"

#pragma pack(push, 1)
struct KeyState {
    uint8_t down = 0;
    uint16_t presses = 0;
};
#pragma pack(pop)
static_assert(sizeof(KeyState) == 3);

class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Reads a key's press count and clears it with interrupts held off, so no press is lost.
    uint16_t takePresses(uint8_t scanCode);

    KeyState keys[128];
    static uint16_t instances;
};

extern uint8_t chainKeyboard;   // the handler passes keys on to the BIOS while set
void stopPassingKeysOn();       // once the frame loop reads the keys itself; drops the presses
extern platform::InterruptHandler previousKeyboardHandler;

void keyboardInterrupt();
void chainInterrupt(platform::InterruptHandler handler);
void installKeyboardHandler();
void removeKeyboardHandler();
