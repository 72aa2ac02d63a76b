#pragma once
// PNG pictures of the scan-out.

#include <string>

#include "platform/machine.h"

namespace host {

// Writes the picture as an 8-bit RGB PNG; false (with errno-style text in error) on failure.
bool writePng(const std::string& path, const platform::Picture& picture, std::string& error);

} // namespace host
