#pragma once
// Bitmap and IFF files for the loader's tests. Well-formed files come from the generator's own
// writer (tools/iff_writer.h), so the tests read what the program reads; the hand-made pieces
// below serve broken files only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "tools/iff_writer.h"

namespace kit {

using Bytes = std::vector<uint8_t>;

// w x h pixels, row by row, with a palette of 256 grey levels; the body stored or packed.
Bytes storedBitmap(tools::BitmapForm form, int w, int h, const Bytes& pixels);
Bytes packedBitmap(tools::BitmapForm form, int w, int h, const Bytes& pixels);

struct IffChunk {
    std::string_view id;
    Bytes body;
};
// A FORM of the given type holding these chunks in this order.
Bytes iffFile(std::string_view type, const std::vector<IffChunk>& chunks);

// w x h pixels of value pixel(x, y), row by row.
Bytes pixels(int w, int h, const std::function<uint8_t(int x, int y)>& pixel);

// ---- hand-made, for broken files ----

// Big-endian numbers and four-character identifiers, as IFF writes them.
void put16(Bytes& out, uint16_t v);
void put32(Bytes& out, uint32_t v);
void putId(Bytes& out, const char* id);
// A bitmap header of any size and compression, 8 planes, aspect 1:1.
Bytes bmhdBytes(uint16_t w, uint16_t h, uint8_t compression);
// The first length bytes of a file.
Bytes truncated(const Bytes& file, std::size_t length);

}   // namespace kit
