#include "resources/bitmap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "display/video.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t kBodyPixelLimit = 0xFFFF;   // the unpacked size is a 16-bit count
constexpr uint32_t kPaletteBytes = 768;
constexpr uint32_t kScreenWidth = 320;   // BIOS mode 0x13: one byte per pixel
constexpr uint32_t kScreenHeight = 200;
constexpr uint32_t kBitmapHeaderBytes = 20;   // the fields readBitmapHeader reads

uint16_t readWord(IffStream& stream)
{
    const uint16_t high = stream.readByte();
    return static_cast<uint16_t>((high << 8) | stream.readByte());
}

[[noreturn]] void badBitmap(const char* name, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", name, what);
    platform::dosExit(1);
}

}   // namespace

void releaseBitmap(Bitmap& bitmap)
{
    bitmap.cmap.release();
    bitmap.body.release();
}

void readBitmapHeader(IffStream& stream, BitmapHeader& header)
{
    header.w = readWord(stream);
    header.h = readWord(stream);
    header.x = static_cast<int16_t>(readWord(stream));
    header.y = static_cast<int16_t>(readWord(stream));
    header.nPlanes = stream.readByte();
    header.masking = stream.readByte();
    header.compression = stream.readByte();
    header.pad1 = stream.readByte();
    header.transparentColor = readWord(stream);
    header.xAspect = stream.readByte();
    header.yAspect = stream.readByte();
    header.pageWidth = static_cast<int16_t>(readWord(stream));
    header.pageHeight = static_cast<int16_t>(readWord(stream));
}

void loadBitmap(Bitmap& bitmap, const char* name)
{
    IffStream s(name);
    bitmap.form = s.formType();
    if (bitmap.form != kIdIlbm && bitmap.form != kIdPbm) {
        std::fprintf(stderr, "%s not a valid IFF bitmap (ILBM or PBM)\n", name);
        platform::dosExit(1);
    }
    bool haveHeader = false;
    bool haveBody = false;
    for (ChunkHeader hdr = s.nextChunk(); hdr.id != 0; hdr = s.nextChunk()) {
        switch (hdr.id) {
        case kIdBmhd:
            // A shorter chunk would take its fields from the header of the chunk after it.
            if (hdr.length < kBitmapHeaderBytes) {
                std::fprintf(stderr, "%s: BMHD chunk of %lu bytes, shorter than the %lu of a bitmap header\n",
                             name, static_cast<unsigned long>(hdr.length),
                             static_cast<unsigned long>(kBitmapHeaderBytes));
                platform::dosExit(1);
            }
            readBitmapHeader(s, bitmap.header);
            haveHeader = true;
            break;
        case kIdBody:
            bitmap.body.id = hdr.id;
            s.readChunk(bitmap.body);
            haveBody = true;
            break;
        case kIdCmap:
            bitmap.cmap.id = hdr.id;
            s.readChunk(bitmap.cmap);
            break;
        default: break;
        }
    }
    // Every user of the pixels reads w x h bytes, so a body that cannot hold them is refused.
    if (!haveHeader) {
        badBitmap(name, "no BMHD chunk");
    }
    if (!haveBody) {
        badBitmap(name, "no BODY chunk");
    }
    const BitmapHeader& header = bitmap.header;
    const uint32_t pixels = static_cast<uint32_t>(header.w) * header.h;
    if (header.compression == 1 && pixels > kBodyPixelLimit) {
        std::fprintf(stderr, "%s: bitmap %ux%u has more than %u pixels\n", name,
                     static_cast<unsigned>(header.w), static_cast<unsigned>(header.h),
                     static_cast<unsigned>(kBodyPixelLimit));
        platform::dosExit(1);
    }
    if (header.compression != 1 && bitmap.body.length < pixels) {
        std::fprintf(stderr, "%s: BODY holds %lu bytes, fewer than %ux%u\n", name,
                     static_cast<unsigned long>(bitmap.body.length), static_cast<unsigned>(header.w),
                     static_cast<unsigned>(header.h));
        platform::dosExit(1);
    }
}

bool unpackBody(Bitmap& bitmap)
{
    BitmapHeader& header = bitmap.header;
    if (header.compression == 0) {
        return true;
    }
    const auto size = static_cast<uint16_t>(static_cast<uint32_t>(header.w) * header.h);
    if (!unpackByteRun1(bitmap.body, header.compression, size)) {
        return false;
    }
    header.compression = 0;
    return true;
}

bool unpackByteRun1(Chunk& chunk, uint16_t compression, uint16_t size)
{
    // Unknown methods are used as stored.
    if (compression != 1) {
        return true;
    }
    if (chunk.length > kMaxChunkLength) {
        return false;
    }
    // Zeroed, so that a body that ends early leaves the rest of the picture colour 0.
    uint8_t* out = new (std::nothrow) uint8_t[size == 0 ? 1 : size]();
    if (out == nullptr) {
        return false;
    }
    const uint8_t* in = chunk.data;
    const uint32_t inLength = chunk.length;
    uint32_t i = 0;
    uint32_t o = 0;
    // Runs stop at the end of the output and at the end of the input, whichever comes first.
    while (i < inLength && o < size) {
        const auto n = static_cast<int8_t>(in[i++]);
        if (n >= 0) {
            const uint32_t count =
                std::min({static_cast<uint32_t>(n) + 1, inLength - i, static_cast<uint32_t>(size) - o});
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            if (i == inLength) {
                break;
            }
            const uint32_t count = std::min(static_cast<uint32_t>(1 - n), static_cast<uint32_t>(size) - o);
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    delete[] chunk.data;
    chunk.data = out;
    chunk.length = size;
    return true;
}

bool uploadPalette(const Chunk& cmap, int format)
{
    if (format != 1) {
        return false;
    }
    // A short CMAP is padded with black (a missing one is all black) so the DAC load stays
    // inside the chunk.
    std::array<uint8_t, kPaletteBytes> rgb{};
    if (cmap.data != nullptr) {
        std::memcpy(rgb.data(), cmap.data, std::min(cmap.length, kPaletteBytes));
    }
    setPalette(rgb.data());
    return true;
}

bool showBitmap(Bitmap& bitmap)
{
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::int86(0x10, regs);
    if (!unpackBody(bitmap)) {
        return false;
    }
    uploadPalette(bitmap.cmap, 1);
    const uint32_t w = bitmap.header.w;
    // Clipped to the screen, and to the rows the body holds, so a large picture neither writes
    // past the screen nor reads past the body.
    const uint32_t columns = std::min(w, kScreenWidth);
    uint32_t rows = std::min(static_cast<uint32_t>(bitmap.header.h), kScreenHeight);
    if (w != 0) {
        rows = std::min(rows, bitmap.body.length / w);
    }
    for (uint32_t i = 0; i < rows; ++i) {
        const uint8_t* line = bitmap.body.data + i * w;
        for (uint32_t x = 0; x < columns; ++x) {
            platform::videoStore(static_cast<uint16_t>(i * kScreenWidth + x), line[x]);
        }
    }
    return true;
}
