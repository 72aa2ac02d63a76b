/*
 * Turns pictures into PNG bytes or files and back through libpng. RGB pictures are encoded row by
 * row with libpng's write structs, whose errors arrive by a long jump, while reading and all RGBA
 * work use the simplified png_image calls, which report failure by returning 0. Both file writers
 * encode into memory first and hand the finished bytes to writeWholeFile. Both readers share
 * readPngAs and differ in the pixel format asked for and in the size limit.
 */
#include "png/png.h"

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/output_file.h"

namespace png {

namespace {

// Reached by libpng's callbacks as both the io pointer and the error pointer. The bytes are the
// caller's vector by reference, so output lands there directly.
struct Encoder {
    std::vector<uint8_t>& bytes;
    std::string message;
};

// libpng hands over its output in pieces, in stream order, so appending them builds the file.
void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* encoder = static_cast<Encoder*>(png_get_io_ptr(png));
    encoder->bytes.insert(encoder->bytes.end(), data, data + size);
}

void noFlush(png_structp) { }

// libpng's errors are kept for the caller's message rather than printed.
void keepError(png_structp png, png_const_charp message)
{
    // The text is copied before the jump, because libpng's message need not outlive it. The
    // handler must not return to libpng, hence the jump.
    static_cast<Encoder*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) { }

}   // namespace

bool encodePng(const platform::Picture& picture, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    if (picture.width <= 0 || picture.height <= 0) {
        error = "no picture";
        return false;
    }
    // Made before the jump point, so that libpng's error jump leaves nothing behind.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    Encoder encoder{bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, keepError, ignoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null info covers the failure of either creation and keeps setjmp off a null png. A later
    // libpng error comes back here with a nonzero result and takes the same cleanup path.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error =
            "libpng failed: " + (encoder.message.empty() ? std::string("out of memory") : encoder.message);
        return false;
    }
    png_set_write_fn(png, &encoder, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // Rows lie back to back without padding. A pixel 0x00FF8040 becomes the bytes FF, 80, 40.
        const uint32_t* source = picture.rgb.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            row[x * 3 + 0] = static_cast<png_byte>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, const platform::Picture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    // The && leaves the file at path untouched when encoding fails.
    return encodePng(picture, bytes, error) &&
           writeWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                          OutputFile::Replace::Yes, error);
}

namespace {

// The simplified reader's way, for any output format: the size is known before the pixels are
// decoded, so that a caller's limit holds before anything is allocated.
bool readPngAs(const std::string& path, png_uint_32 format, uint64_t maxPixels, png_image& png,
               std::vector<uint8_t>& bytes, std::string& error)
{
    png = png_image{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = std::string("not a readable PNG (libpng: ") + png.message + ")";
        return false;
    }
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
    const uint64_t pixels = static_cast<uint64_t>(png.width) * png.height;
    if (pixels > maxPixels) {
        error = std::to_string(png.width) + "x" + std::to_string(png.height) + " is " +
                std::to_string(pixels) + " pixels, more than the " + std::to_string(maxPixels) + " allowed";
        png_image_free(&png);
        return false;
    }
    // Set after the header is read, since that call stores the file's own format here.
    // PNG_IMAGE_SIZE depends on it, so the resize must follow.
    png.format = format;
    bytes.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        error = std::string("not a readable PNG (libpng: ") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    return true;
}

}   // namespace

bool readPng(const std::string& path, platform::Picture& picture, std::string& error)
{
    png_image png{};
    std::vector<uint8_t> bytes;
    // With no alpha in the format and no background given, libpng blends see-through pixels onto
    // the buffer's contents, here fresh zeros, so they darken towards black.
    if (!readPngAs(path, PNG_FORMAT_RGB, UINT64_MAX, png, bytes, error)) {
        return false;
    }
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    picture.rgb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<uint32_t>(bytes[i * 3]) << 16 |
                         static_cast<uint32_t>(bytes[i * 3 + 1]) << 8 |
                         static_cast<uint32_t>(bytes[i * 3 + 2]);
    }
    return true;
}

bool readPngRgba(const std::string& path, uint64_t maxPixels, RgbaPicture& picture, std::string& error)
{
    png_image png{};
    // Decodes straight into picture.rgba; the dimensions are set only on success.
    if (!readPngAs(path, PNG_FORMAT_RGBA, maxPixels, png, picture.rgba, error)) {
        return false;
    }
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    return true;
}

bool encodePngRgba(const RgbaPicture& picture, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    const size_t size = static_cast<size_t>(picture.width > 0 ? picture.width : 0) *
                        static_cast<size_t>(picture.height > 0 ? picture.height : 0) * 4;
    // libpng gets no buffer length for the pixels, so the size must match exactly: 2 by 3 needs 24
    // bytes.
    if (size == 0 || picture.rgba.size() != size) {
        error = "no picture";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(picture.width);
    png.height = static_cast<png_uint_32>(picture.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // A macro that takes length by name and fills it in, sizing the buffer for the real write.
    if (png_image_write_get_memory_size(png, length, 0, picture.rgba.data(), 0, nullptr) == 0) {
        error = std::string("libpng failed: ") + png.message;
        return false;
    }
    bytes.resize(length);
    if (png_image_write_to_memory(&png, bytes.data(), &length, 0, picture.rgba.data(), 0, nullptr) == 0) {
        error = std::string("libpng failed: ") + png.message;
        bytes.clear();
        return false;
    }
    // The write stores the count of bytes it produced in length, and the vector is cut to that.
    bytes.resize(length);
    return true;
}

bool writePngRgba(const std::string& path, const RgbaPicture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    return encodePngRgba(picture, bytes, error) &&
           writeWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                          OutputFile::Replace::Yes, error);
}

}   // namespace png
