#pragma once
// The player's way between paint programs and the program's bitmaps: PNG pictures imported as
// PBM textures, and any bitmap the program reads exported as a PNG. Bad input is reported on the
// error stream, naming the file and what is wrong, and leaves no output file behind.

#include <string>

#include "tools/texture_import.h"

namespace tools {

struct ImportRequest {
    std::string input;     // a PNG
    std::string output;    // the PBM bitmap to write
    std::string palette;   // an IFF bitmap whose CMAP is the palette; empty: the game palette
    ImportOptions options;
};

// Both return true when the output is written, false once the failure has been reported.
bool importTexture(const ImportRequest& request);

// Colour 0 becomes clear in the PNG, so that importing it again gives colour 0 back.
bool exportBitmap(const std::string& input, const std::string& output);

}   // namespace tools
