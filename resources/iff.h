#pragma once
// Interchange File Format (EA IFF 85) reading: one FORM chunk holding a form type and a flat
// sequence of chunks. Every failure ends the program with a message on the error stream and
// exit status 1, so callers never see an error value.

#include <cstdint>
#include <fstream>
#include <string>

// Four characters, the first in the most significant byte. 0 marks the end of the chunks.
using IffId = uint32_t;

inline constexpr IffId kIdForm = 0x464F524D;   // "FORM"
inline constexpr IffId kIdIlbm = 0x494C424D;   // "ILBM"
inline constexpr IffId kIdPbm = 0x50424D20;    // "PBM "
inline constexpr IffId kIdBmhd = 0x424D4844;   // "BMHD"
inline constexpr IffId kIdCmap = 0x434D4150;   // "CMAP"
inline constexpr IffId kIdBody = 0x424F4459;   // "BODY"

// Chunk bodies are held and counted in 16 bits; a longer chunk is refused when it is read.
inline constexpr uint32_t kMaxChunkLength = 0xFFFF;

struct ChunkHeader {
    IffId id = 0;          // 0 when there are no more chunks
    uint32_t length = 0;   // body bytes, without the header and the pad byte
};

// A chunk body in memory. The Chunk owns its buffer: reading into it again, release() and the
// destructor free it, so a Chunk must never be copied and its data never freed by hand.
struct Chunk {
    Chunk() = default;
    ~Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    void release();   // frees the buffer now; data becomes null, length 0

    IffId id = 0;              // filled in by the caller from the header
    uint32_t length = 0;       // bytes held in data
    uint8_t* data = nullptr;   // at least one byte even for an empty chunk; null until read
};

class IffStream : public std::ifstream {
public:
    // Opens name for binary input and checks the head; the stream is then at the first chunk.
    explicit IffStream(const char* name);

    IffId formType() const;
    // The next chunk's header, or id 0 once the form is exhausted. The stream is then at the
    // body; the caller may read all, part or none of it. A chunk whose body does not fit in what
    // is left of the form or of the file ends the program with a message naming the file.
    ChunkHeader nextChunk();
    uint8_t readByte();
    uint32_t readLong();   // big-endian
    // The body of the chunk nextChunk last returned; the caller has set chunk.id.
    void readChunk(Chunk& chunk);

    const std::string& name() const { return name_; }

    uint8_t isForm = 0;
    IffId formTypeId = 0;
    ChunkHeader current;
    uint32_t formLength = 0;
    int64_t nextChunkPos = 0;   // file offset of the next chunk header

private:
    // Refuses the current chunk, whose body is longer than the left bytes of where.
    [[noreturn]] void doesNotFit(const char* where, int64_t left);
    [[noreturn]] void unexpectedEof();

    int64_t fileSize_ = 0;

    std::string name_;
};

// The four characters of id, each outside printable ASCII as \xNN, in one static buffer that
// the next call overwrites.
const char* idText(IffId id);
