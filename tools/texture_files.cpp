#include "tools/texture_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/pc.h"
#include "png/png.h"
#include "resources/bitmap.h"
#include "support/output_file.h"
#include "tools/iff_writer.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

void report(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "velmora-assets: %s: %s\n", file.c_str(), what.c_str());
}

// A file that cannot be opened is named with the system's reason, before any loader sees it.
bool readable(const std::string& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) {
        report(file, std::string("cannot be read: ") + std::strerror(errno));
        return false;
    }
    std::fclose(f);
    if (fs::is_directory(file)) {
        report(file, "is a directory");
        return false;
    }
    return true;
}

// The program's own loader, so that a file is refused here exactly when the program would refuse
// it; the loader has then said why.
bool loadUnpacked(const std::string& file, Bitmap& bitmap)
{
    if (!readable(file)) {
        return false;
    }
    try {
        loadBitmap(bitmap, file.c_str());
    } catch (const platform::ProgramExit&) {
        return false;
    }
    if (!unpackBody(bitmap)) {
        report(file, "the BODY cannot be unpacked");
        return false;
    }
    return true;
}

// As the program loads it into the DAC: a short colour table is padded with black.
Palette paletteOf(const Bitmap& bitmap)
{
    Palette palette{};
    for (uint32_t i = 0; i < 256 && 3 * i + 2 < bitmap.cmap.length; ++i) {
        palette[i] = Rgb{bitmap.cmap.data[3 * i], bitmap.cmap.data[3 * i + 1], bitmap.cmap.data[3 * i + 2]};
    }
    return palette;
}

// Through an OutputFile, so that a failure part way leaves neither a partial file nor a changed
// one, and nothing is written through a link or over what is not a file.
bool writeBytes(const std::string& output, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!writeWholeFile(output, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                        OutputFile::Replace::Yes, error)) {
        report(output, error);
        return false;
    }
    return true;
}

// ByteRun1 where it stays inside the 16-bit chunk the loader accepts; a picture of noise can pack
// to more bytes than it holds, and is stored.
BodyCompression bestCompression(const Image& image)
{
    const std::span<const uint8_t> pixels(image.pixels);
    std::vector<uint8_t> packed;
    for (int y = 0; y < image.height; ++y) {
        packByteRun1(pixels.subspan(static_cast<size_t>(y) * static_cast<size_t>(image.width),
                                    static_cast<size_t>(image.width)),
                     packed);
    }
    return packed.size() <= image.pixels.size() ? BodyCompression::ByteRun1 : BodyCompression::Stored;
}

}   // namespace

bool importTexture(const ImportRequest& request)
{
    Palette palette = gamePalette();
    if (!request.palette.empty()) {
        Bitmap bitmap;
        if (!loadUnpacked(request.palette, bitmap)) {
            return false;
        }
        if (bitmap.cmap.data == nullptr) {
            report(request.palette, "has no CMAP chunk, so it holds no palette");
            return false;
        }
        palette = paletteOf(bitmap);
    }

    png::RgbaPicture picture;
    std::string error;
    if (!readable(request.input)) {
        return false;
    }
    if (!png::readPngRgba(request.input, kMaxTexturePixels, picture, error)) {
        report(request.input, error);
        return false;
    }
    const Image image = mapToPalette(picture.width, picture.height, picture.rgba, palette, request.options);
    const BitmapLayout layout{BitmapForm::Pbm, bestCompression(image), 1, 1};
    return writeBytes(request.output, encodeBitmap(image, palette, layout));
}

bool exportBitmap(const std::string& input, const std::string& output)
{
    Bitmap bitmap;
    if (!loadUnpacked(input, bitmap)) {
        return false;
    }
    const BitmapHeader& header = bitmap.header;
    if (header.w == 0 || header.h == 0) {
        report(input, "the bitmap is " + std::to_string(header.w) + "x" + std::to_string(header.h) +
                          " and holds no pixels");
        return false;
    }
    const Palette palette = paletteOf(bitmap);
    png::RgbaPicture picture{header.w, header.h, {}};
    const size_t pixels = static_cast<size_t>(header.w) * header.h;
    picture.rgba.reserve(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t index = bitmap.body.data[i];
        const Rgb& c = palette[index];
        picture.rgba.insert(picture.rgba.end(),
                            {c.r, c.g, c.b, static_cast<uint8_t>(index == kSeeThrough ? 0 : 255)});
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!png::encodePngRgba(picture, bytes, error)) {
        report(output, error);
        return false;
    }
    return writeBytes(output, bytes);
}

}   // namespace tools
