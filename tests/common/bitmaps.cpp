/*
 * Builds bitmap and IFF files in memory as byte vectors. Well-formed ones go through the tools'
 * encoder or IffWriter; storedBitmap and packedBitmap differ only in the compression they hand to
 * one shared helper. The put functions append to the caller's vector, so a broken file is composed
 * piece by piece in the order of the calls.
 */
#include "tests/common/bitmaps.h"

#include <algorithm>

#include "tools/image.h"
#include "tools/palette.h"

namespace kit {

namespace {

tools::Palette greyPalette()
{
    tools::Palette palette{};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        palette[static_cast<size_t>(i)] = {level, level, level};
    }
    return palette;
}

Bytes bitmap(tools::BitmapForm form, tools::BodyCompression compression, int w, int h, const Bytes& pixels)
{
    tools::Image image(w, h);
    // Copies the shorter of the two lengths, so a pixel vector that does not match w x h neither
    // overruns the image nor is read past its end.
    std::copy_n(pixels.begin(), std::min(pixels.size(), image.pixels.size()), image.pixels.begin());
    return tools::encodeBitmap(image, greyPalette(), {form, compression});
}

}   // namespace

void put16(Bytes& out, uint16_t v)
{
    // High byte first: 0x1234 goes out as 12 34.
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put32(Bytes& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v >> 16));
    put16(out, static_cast<uint16_t>(v));
}

void putId(Bytes& out, const char* id)
{
    // Takes exactly four characters and no terminator, so id must point at four or more.
    out.insert(out.end(), id, id + 4);
}

Bytes storedBitmap(tools::BitmapForm form, int w, int h, const Bytes& pixels)
{
    return bitmap(form, tools::BodyCompression::Stored, w, h, pixels);
}

Bytes packedBitmap(tools::BitmapForm form, int w, int h, const Bytes& pixels)
{
    return bitmap(form, tools::BodyCompression::ByteRun1, w, h, pixels);
}

Bytes pixels(int w, int h, const std::function<uint8_t(int x, int y)>& pixel)
{
    Bytes out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            out.push_back(pixel(x, y));
        }
    }
    return out;
}

Bytes iffFile(std::string_view type, const std::vector<IffChunk>& chunks)
{
    tools::IffWriter writer(type);
    for (const IffChunk& c : chunks) {
        writer.addChunk(c.id, c.body);
    }
    return writer.bytes();
}

Bytes bmhdBytes(uint16_t w, uint16_t h, uint8_t compression)
{
    Bytes b;
    put16(b, w);
    put16(b, h);
    put16(b, 0);      // x
    put16(b, 0);      // y
    b.push_back(8);   // planes
    b.push_back(0);   // masking
    b.push_back(compression);
    b.push_back(0);   // pad
    put16(b, 0);      // transparent colour
    b.push_back(1);   // x aspect
    b.push_back(1);   // y aspect
    put16(b, w);      // page width
    put16(b, h);      // page height
    return b;
}

Bytes truncated(const Bytes& file, std::size_t length)
{
    // A length past the end gives the whole file.
    return Bytes(file.begin(),
                 file.begin() + static_cast<std::ptrdiff_t>(length < file.size() ? length : file.size()));
}

}   // namespace kit
