#pragma once
// Every file the program reads, built in memory and written into one directory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/iff_writer.h"

namespace tools {

struct DataFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// How each texture is stored: both form types and both body encodings occur, so that the
// program's loader meets every combination.
struct TextureFile {
    const char* name = nullptr;
    BitmapLayout layout{};
};

const std::vector<TextureFile>& textureFiles();

// "resource.dat", the texture bitmaps, "zz.lbm", "pal.lbm", "clouds.dat", the seven mode
// register files and the built-in room as "room.lvl", in that order; the same bytes on every
// call.
std::vector<DataFile> buildDataFiles();

// Writes every file into dir, creating dir if needed. On failure returns false with a message
// naming the file and the reason in error.
bool writeDataFiles(const std::filesystem::path& dir, std::string& error);

}   // namespace tools
