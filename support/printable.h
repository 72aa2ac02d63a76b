#pragma once
// Text from a file, fit for a message on a terminal: every byte outside printable ASCII is
// written as \xNN, so that an escape sequence in a file can neither retitle nor clear the
// terminal, and a NUL or a line end shows where it is.

#include <cstdio>
#include <string>
#include <string_view>

inline std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}
