#include "input/keyboard.h"

#include "platform/ports.h"
#include "support/check.h"

namespace {

namespace port = platform::port;

// The source file and line that the assertion message reports.
constexpr const char* kSourceFile = "keyboard";
constexpr int kLineInstances = 71;

constexpr uint8_t kKeyboardAcknowledge = 0x80;
constexpr uint8_t kKeyboardVector = 9;
constexpr uint8_t kReleaseBit = 0x80;

// The one Keyboard, which the interrupt handler updates.
Keyboard* instance = nullptr;

}   // namespace

uint16_t Keyboard::instances = 0;
uint8_t chainKeyboard = 1;

// Keys typed while they went to the BIOS were the menu's and the start screens': their press
// counts are dropped, so that they do not act in the first frame. A key still held stays down.
void stopPassingKeysOn()
{
    const bool wasEnabled = platform::interruptsEnabled();
    platform::disableInterrupts();
    chainKeyboard = 0;
    if (instance != nullptr) {
        for (KeyState& key : instance->keys) {
            key.presses = 0;
        }
    }
    if (wasEnabled) {
        platform::enableInterrupts();
    }
}
platform::InterruptHandler previousKeyboardHandler = nullptr;

Keyboard::Keyboard()
{
    VELMORA_ASSERT(instances == 0, "(\"Only one Keyboard instance allowed\", instances == 0)", kSourceFile,
                   kLineInstances);
    ++instances;
    instance = this;
}

Keyboard::~Keyboard()
{
    --instances;
    if (instance == this) {
        instance = nullptr;
    }
}

uint16_t Keyboard::takePresses(uint8_t scanCode)
{
    // A count of none, read in one access that no interrupt can split, leaves nothing to clear:
    // only a count to take needs the interrupts held off, and most keys have none most frames.
    if (keys[scanCode].presses == 0) {
        return 0;
    }
    const bool wasEnabled = platform::interruptsEnabled();
    platform::disableInterrupts();
    const uint16_t presses = keys[scanCode].presses;
    keys[scanCode].presses = 0;
    if (wasEnabled) {
        platform::enableInterrupts();
    }
    return presses;
}

void keyboardInterrupt()
{
    if (Keyboard::instances != 0 && instance != nullptr) {
        const uint8_t s = platform::inb(port::kKeyboardData);
        // The prefix bytes 0xE0 and 0xE1 fall in here as releases of 0x60 and 0x61, which no
        // key uses, so an extended key acts as its keypad twin.
        if ((s & kReleaseBit) != 0) {
            KeyState& key = instance->keys[s & 0x7F];
            if (key.down != 0) {
                key.down = 0;
            }
        } else {
            KeyState& key = instance->keys[s];
            if (key.down == 0) {
                key.down = 1;
                ++key.presses;
            }
        }
    }
    // Without a saved vector there is nobody to pass the key to, so it is acknowledged here.
    if (chainKeyboard != 0 && previousKeyboardHandler != nullptr) {
        chainInterrupt(previousKeyboardHandler);
        return;
    }
    platform::outb(port::kSystemControlB,
                   static_cast<uint8_t>(platform::inb(port::kSystemControlB) | kKeyboardAcknowledge));
    platform::outb(port::kPicCommand, port::kNonSpecificEoi);
}

void chainInterrupt(platform::InterruptHandler handler)
{
    // The previous handler takes over the interrupt as if it had been raised there: it reads
    // the key, acknowledges the keyboard and ends the interrupt. Nothing of ours runs after it.
    handler();
}

void installKeyboardHandler()
{
    if (previousKeyboardHandler != nullptr) {
        return;
    }
    previousKeyboardHandler = platform::getVector(kKeyboardVector);
    platform::setVector(kKeyboardVector, keyboardInterrupt);
}

void removeKeyboardHandler()
{
    if (previousKeyboardHandler == nullptr) {
        return;
    }
    platform::setVector(kKeyboardVector, previousKeyboardHandler);
    previousKeyboardHandler = nullptr;
}
