#pragma once
// The set-1 bytes a PC keyboard sends to the controller's data port (port 0x60, see
// keyboard_controller.h) that the front ends write themselves rather than look up in a key
// table.

#include <cstdint>

namespace platform::scan {

constexpr uint8_t kEsc = 0x01;              // Esc's make code
constexpr uint8_t kBreakBit = 0x80;         // set in a key's break (release) code
constexpr uint8_t kExtendedPrefix = 0xE0;   // sent before the code of a grey key

}   // namespace platform::scan
