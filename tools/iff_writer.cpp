/*
 * Turns an indexed picture and its palette into the bytes of an IFF file, entirely in memory.
 * encodeBitmap builds the header and the pixel body as separate byte vectors and hands them to an
 * IffWriter, which appends each chunk to one buffer in call order. The FORM wrapper is added only
 * in bytes(), since its length depends on everything collected before. Identifiers of the wrong
 * size and lengths beyond 32 bits throw.
 */
#include "tools/iff_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tools {

namespace {

constexpr size_t kMaxRun = 128;

void putLong(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void putWord(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void requireId(std::string_view id)
{
    if (id.size() != 4) {
        throw std::invalid_argument("IFF identifier must have four characters: \"" + std::string(id) + "\"");
    }
}

void putId(std::vector<uint8_t>& out, std::string_view id)
{
    requireId(id);
    for (char c : id) {
        out.push_back(static_cast<uint8_t>(c));
    }
}

uint32_t checkedLength(size_t n)
{
    if (n > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("IFF chunk longer than 32 bits can count");
    }
    return static_cast<uint32_t>(n);
}

// Splits in[start, end) into literals of at most kMaxRun bytes: 300 bytes become 128, 128 and 44
// with headers 127, 127 and 43. An empty range writes nothing, so callers need not check for one.
void flushLiteral(std::span<const uint8_t> in, size_t start, size_t end, std::vector<uint8_t>& out)
{
    while (start < end) {
        const size_t n = std::min(end - start, kMaxRun);
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(start),
                   in.begin() + static_cast<std::ptrdiff_t>(start + n));
        start += n;
    }
}

}   // namespace

// Literals are not copied as they are met: literalStart marks where the pending stretch begins.
// AAABBC gives a run of three, a run of two and a literal of one, while ABBC stays one literal of
// four because its pair follows a pending A.
void packByteRun1(std::span<const uint8_t> in, std::vector<uint8_t>& out)
{
    size_t literalStart = 0;
    size_t i = 0;
    while (i < in.size()) {
        size_t run = 1;
        while (i + run < in.size() && run < kMaxRun && in[i + run] == in[i]) {
            ++run;
        }
        // A pair inside a literal costs two bytes either way, but splitting the literal around it
        // costs a header more; a pair with no literal before it is cheaper as a run.
        const bool asRun = run >= 3 || (run == 2 && literalStart == i);
        if (asRun) {
            flushLiteral(in, literalStart, i, out);
            // The count is stored as 1 - run in two's complement, so a run of 3 gives -2, the byte
            // 0xFE.
            out.push_back(static_cast<uint8_t>(static_cast<int8_t>(1 - static_cast<int>(run))));
            out.push_back(in[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flushLiteral(in, literalStart, in.size(), out);
}

std::vector<uint8_t> packByteRun1(std::span<const uint8_t> in)
{
    std::vector<uint8_t> out;
    packByteRun1(in, out);
    return out;
}

IffWriter::IffWriter(std::string_view formType) : formType(formType), chunks()
{
    requireId(formType);
}

// The recorded length leaves out the pad byte: a body of 3 bytes has length 3 but takes 12 bytes
// in the buffer.
void IffWriter::addChunk(std::string_view id, std::span<const uint8_t> body)
{
    putId(chunks, id);
    putLong(chunks, checkedLength(body.size()));
    chunks.insert(chunks.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        chunks.push_back(0);
    }
}

std::vector<uint8_t> IffWriter::bytes() const
{
    std::vector<uint8_t> out;
    // The 12 bytes are FORM, its length and the form type; the length below adds only 4, because
    // it does not count the first two.
    out.reserve(chunks.size() + 12);
    putId(out, "FORM");
    putLong(out, checkedLength(chunks.size() + 4));
    putId(out, formType);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

std::vector<uint8_t> encodeBitmap(const Image& image, const Palette& palette, const BitmapLayout& layout)
{
    const auto w = static_cast<uint16_t>(image.width);
    const auto h = static_cast<uint16_t>(image.height);

    std::vector<uint8_t> header;
    putWord(header, w);
    putWord(header, h);
    putWord(header, 0);    // x
    putWord(header, 0);    // y
    header.push_back(8);   // planes: one byte per pixel
    header.push_back(0);   // no mask
    header.push_back(static_cast<uint8_t>(layout.compression));
    header.push_back(0);   // pad
    putWord(header, 0);    // transparent colour
    header.push_back(layout.xAspect);
    header.push_back(layout.yAspect);
    putWord(header, w);   // page size
    putWord(header, h);

    std::vector<uint8_t> body;
    if (layout.compression == BodyCompression::ByteRun1) {
        const std::span<const uint8_t> pixels(image.pixels);
        for (int y = 0; y < image.height; ++y) {
            packByteRun1(pixels.subspan(static_cast<size_t>(y) * w, w), body);
        }
    } else {
        body = image.pixels;
    }

    // The space after PBM belongs to the identifier; without it requireId would throw.
    IffWriter writer(layout.form == BitmapForm::Ilbm ? "ILBM" : "PBM ");
    writer.addChunk("BMHD", header);
    writer.addChunk("CMAP", cmapBytes(palette));
    writer.addChunk("BODY", body);
    return writer.bytes();
}

}   // namespace tools
