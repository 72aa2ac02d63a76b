#pragma once
// A picture of colour indices, row by row, top row first: the chunky layout of a bitmap body.

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tools {

struct Image {
    Image(int width, int height, uint8_t fill = 0)
        : width(width), height(height), pixels(static_cast<size_t>(checkedArea(width, height)), fill)
    { }

    uint8_t& at(int x, int y)
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    uint8_t at(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }

    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

private:
    static int checkedArea(int width, int height)
    {
        if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
            throw std::invalid_argument("image size out of range");
        }
        return width * height;
    }
};

}   // namespace tools
