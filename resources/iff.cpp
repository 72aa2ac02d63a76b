#include "resources/iff.h"

#include <cstdio>
#include <new>

#include "platform/pc.h"

namespace {

// A body is read in pieces of at most this many bytes, one read call each.
constexpr uint32_t kReadPiece = 0x7FFF;

}   // namespace

Chunk::~Chunk()
{
    delete[] data;
}

void Chunk::release()
{
    delete[] data;
    data = nullptr;
    length = 0;
}

IffStream::IffStream(const char* name) : std::ifstream(name, std::ios::in | std::ios::binary), name_(name)
{
    if (!is_open()) {
        std::fprintf(stderr, "IffStream: error opening %s\n", name);
        platform::dosExit(1);
    }
    isForm = readLong() == kIdForm ? 1 : 0;
    if (isForm == 0) {
        std::fprintf(stderr, "IffStream: %s is not a proper IFF file\n", name);
        platform::dosExit(1);
    }
    formLength = readLong();
    formTypeId = readLong();
    current.id = 0;
    nextChunkPos = static_cast<int64_t>(tellg());
    // The size bounds every chunk, so that a length the file cannot hold is refused before the
    // walk steps over it.
    seekg(0, std::ios::end);
    fileSize_ = static_cast<int64_t>(tellg());
    seekg(nextChunkPos, std::ios::beg);
}

IffId IffStream::formType() const
{
    return isForm != 0 ? formTypeId : 0;
}

ChunkHeader IffStream::nextChunk()
{
    // Offsets are 64 bits wide: a header, a 32-bit length and its pad byte never wrap, so every
    // chunk moves the walk forward.
    const int64_t formEnd = 8 + static_cast<int64_t>(formLength);
    if (nextChunkPos >= formEnd) {
        current.id = 0;
        return current;
    }
    seekg(nextChunkPos, std::ios::beg);
    current.id = readLong();
    current.length = readLong();
    // A header that the file cuts short reads as 0xFF bytes; the end is reported, not a length.
    if (eof() || fail()) {
        unexpectedEof();
    }
    const int64_t bodyStart = nextChunkPos + 8;
    const int64_t length = current.length;
    if (length > formEnd - bodyStart) {
        doesNotFit("its form", formEnd - bodyStart);
    }
    if (length > fileSize_ - bodyStart) {
        doesNotFit("the file", fileSize_ - bodyStart);
    }
    nextChunkPos = bodyStart + length + (length & 1);
    return current;
}

uint8_t IffStream::readByte()
{
    // A read that met the end left the stream failed; that end is reported by the next read,
    // also when a seek came in between.
    if (eof() || fail()) {
        unexpectedEof();
    }
    // At the end get() gives EOF, whose low byte 0xFF is what the caller receives.
    return static_cast<uint8_t>(get());
}

uint32_t IffStream::readLong()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | readByte();
    }
    return value;
}

void IffStream::readChunk(Chunk& chunk)
{
    const uint32_t n = current.length;
    // Sizes downstream are 16 bits wide; a longer chunk would wrap, so it is refused here.
    if (n > kMaxChunkLength) {
        std::fprintf(stderr, "IffStream: %s: chunk %s of %lu bytes is longer than %lu\n", name_.c_str(),
                     idText(chunk.id), static_cast<unsigned long>(n),
                     static_cast<unsigned long>(kMaxChunkLength));
        platform::dosExit(1);
    }
    chunk.release();
    chunk.data = new (std::nothrow) uint8_t[n == 0 ? 1 : n];
    if (chunk.data == nullptr) {
        std::fprintf(stderr, "out of memory reading chunk %s\n", idText(chunk.id));
        platform::dosExit(1);
    }
    chunk.length = n;
    uint32_t done = 0;
    while (done < n) {
        const uint32_t piece = n - done > kReadPiece ? kReadPiece : n - done;
        read(reinterpret_cast<char*>(chunk.data + done), static_cast<std::streamsize>(piece));
        // A file that ends inside the body gives a short read.
        if (static_cast<uint32_t>(gcount()) != piece) {
            unexpectedEof();
        }
        done += piece;
    }
}

void IffStream::doesNotFit(const char* where, int64_t left)
{
    std::fprintf(stderr, "IffStream: %s: chunk %s of %lu bytes does not fit in %s (%lld bytes left)\n",
                 name_.c_str(), idText(current.id), static_cast<unsigned long>(current.length), where,
                 static_cast<long long>(left < 0 ? 0 : left));
    platform::dosExit(1);
}

void IffStream::unexpectedEof()
{
    std::fprintf(stderr, "IffStream: %s: unexpected EOF\n", name_.c_str());
    platform::dosExit(1);
}

const char* idText(IffId id)
{
    // An id read from a file goes to the terminal: a byte outside printable ASCII as \xNN.
    static char text[4 * 4 + 1];
    char* at = text;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>((id >> (24 - 8 * i)) & 0xFF);
        if (byte >= 0x20 && byte <= 0x7E) {
            *at++ = static_cast<char>(byte);
        } else {
            at += std::snprintf(at, static_cast<size_t>(text + sizeof text - at), "\\x%02X", byte);
        }
    }
    *at = '\0';
    return text;
}
