#pragma once
// PNG pictures of the scan-out.

#include <string>

#include "platform/machine.h"

namespace host {

// Writes the picture as an 8-bit RGB PNG; false (with errno-style text in error) on failure.
bool writePng(const std::string& path, const platform::Picture& picture, std::string& error);

// Reads a PNG of any stored format into 0x00RRGGBB pixels; false with the reason in error.
bool readPng(const std::string& path, platform::Picture& picture, std::string& error);

}   // namespace host
