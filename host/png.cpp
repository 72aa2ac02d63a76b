/*
 * Converts between pictures of 0x00RRGGBB pixels and PNG files through libpng. Writing uses the
 * row-by-row interface, where an error jumps back to a setjmp point that cleans up; reading uses
 * the simplified png_image interface, which reports errors by return value. Both give false with a
 * reason in error.
 */
#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

bool writePng(const std::string& path, const platform::Picture& picture, std::string& error)
{
    if (picture.width <= 0 || picture.height <= 0) {
        error = "no picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // Made before the jump point, so that libpng's error jump leaves nothing behind.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // When png couldn't be created, info is null too and the test stops before touching png's jump
    // buffer. setjmp gives 0 at first; a later libpng error comes back here with a non-zero value,
    // and png, info and file still hold their values because nothing below changes them before the
    // jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "libpng failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* source = picture.rgb.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            // The casts keep the low eight bits, so 0x00123456 becomes the bytes 0x12, 0x34, 0x56.
            row[x * 3 + 0] = static_cast<png_byte>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a full disk can first show up here.
    if (std::fclose(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool readPng(const std::string& path, platform::Picture& picture, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, which the single index i below relies on. With
    // no background given, transparent pixels are blended onto the buffer's zeros, that is, onto
    // black.
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        error = png.message;
        png_image_free(&png);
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

}   // namespace host
