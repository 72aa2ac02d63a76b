// The PNG writer of the builds without libpng (the replay runner built for node): 8-bit RGB
// rows in stored deflate blocks. Every PNG reader takes them; they are only larger.

#include <algorithm>
#include <vector>

#include "png/png.h"
#include "support/output_file.h"

namespace png {

namespace {

class Crc32 {
public:
    Crc32()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table_[n] = c;
        }
    }

    uint32_t of(const uint8_t* bytes, size_t count) const
    {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < count; ++i) {
            c = table_[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
        }
        return c ^ 0xFFFFFFFFu;
    }

private:
    uint32_t table_[256] = {};
};

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// A chunk: length, type, data, and the CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    static const Crc32 crc;
    putBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc.of(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks (at most 65535 bytes each), closed by the Adler-32 of the data.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, b << 16 | a);
    return z;
}

}   // namespace

bool writePng(const std::string& path, const platform::Picture& picture, std::string& error)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
        error = "no picture";
        return false;
    }
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(picture.width));
    putBig32(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8-bit RGB, deflate, no filter, no interlace

    // Each row: filter type 0, then the pixels.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(picture.height) * (1 + static_cast<size_t>(picture.width) * 3));
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        if (i % static_cast<size_t>(picture.width) == 0) {
            raw.push_back(0);
        }
        raw.push_back(static_cast<uint8_t>(picture.rgb[i] >> 16));
        raw.push_back(static_cast<uint8_t>(picture.rgb[i] >> 8));
        raw.push_back(static_cast<uint8_t>(picture.rgb[i]));
    }

    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", zlibStored(raw));
    putChunk(file, "IEND", {});

    return writeWholeFile(path, {reinterpret_cast<const char*>(file.data()), file.size()},
                          OutputFile::Replace::Yes, error);
}

}   // namespace png
