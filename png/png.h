#pragma once
// PNG files, the one place that speaks libpng: pictures of the scan-out for the front ends and
// the tests, and the see-through pictures that the data generator imports and exports.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace png {

// Four bytes a pixel, red, green, blue and alpha (0 fully clear, 255 opaque), rows top first.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The picture as the bytes of an 8-bit RGB PNG; false with the reason in error.
bool encodePng(const platform::Picture& picture, std::vector<uint8_t>& bytes, std::string& error);

// Writes the picture as an 8-bit RGB PNG through an OutputFile (a file of that name replaced);
// false with the reason in error, a phrase that follows the file's name.
bool writePng(const std::string& path, const platform::Picture& picture, std::string& error);

// Reads a PNG of any stored format into 0x00RRGGBB pixels; false with the reason in error.
bool readPng(const std::string& path, platform::Picture& picture, std::string& error);

// The picture as the bytes of an 8-bit RGBA PNG; false with the reason in error.
bool encodePngRgba(const RgbaPicture& picture, std::vector<uint8_t>& bytes, std::string& error);

// Writes an 8-bit RGBA PNG as writePng does.
bool writePngRgba(const std::string& path, const RgbaPicture& picture, std::string& error);

// Reads a PNG of any stored format as 8-bit RGBA (colours not premultiplied). A picture of more
// than maxPixels pixels is refused from its header, before its pixels are decoded.
bool readPngRgba(const std::string& path, uint64_t maxPixels, RgbaPicture& picture, std::string& error);

}   // namespace png
