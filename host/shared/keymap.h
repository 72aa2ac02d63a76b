#pragma once
// The set-1 scan codes a PC keyboard sends for the keys of this machine's keyboard.

#include <cstdint>

namespace host {

struct Set1Key {
    uint8_t code = 0;        // make code; 0 for a key the PC keyboard does not have
    bool extended = false;   // sent after the 0xE0 prefix (grey arrows, Home, End, PgUp, PgDn)
};

// SDL scan codes are USB usage codes; the table below maps the ones the program can use.
Set1Key set1FromUsb(int usbCode);

}   // namespace host
