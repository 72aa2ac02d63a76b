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
    nextChunkPos = static_cast<int32_t>(tellg());
}

IffId IffStream::formType() const
{
    return isForm != 0 ? formTypeId : 0;
}

ChunkHeader IffStream::nextChunk()
{
    // The form's end is compared as a signed 32-bit offset, as the stream position is one.
    if (nextChunkPos >= static_cast<int32_t>(formLength + 8)) {
        current.id = 0;
        return current;
    }
    seekg(nextChunkPos, std::ios::beg);
    current.id = readLong();
    current.length = readLong();
    const uint32_t step = 8 + current.length + (current.length & 1);
    nextChunkPos = static_cast<int32_t>(static_cast<uint32_t>(nextChunkPos) + step);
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

void IffStream::unexpectedEof()
{
    std::fputs("IffStream: unexpected EOF\n", stderr);
    platform::dosExit(1);
}

const char* idText(IffId id)
{
    static char text[5];
    for (int i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
    }
    text[4] = '\0';
    return text;
}
