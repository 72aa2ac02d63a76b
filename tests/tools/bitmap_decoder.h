/*
 * Decoding works in layers: decodeBitmap splits the file with readForm, picks the chunks it needs
 * by identifier, and expands a packed body run by run through unpackByteRun1. Malformed data are
 * reported in the error string of each result, which is empty on success. After an error the other
 * fields hold only what had been read up to that point, so callers test error first. The functions
 * are inline so that several test files can include them.
 */
#pragma once
// A small reader of our own for the test suite: walks an IFF FORM, unpacks ByteRun1 and decodes
// ILBM/PBM bitmaps with chunky bodies, checking every length on the way, so that the tests look
// at the generated files independently of the code that wrote them.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tooltest {

struct UnpackResult {
    std::vector<uint8_t> bytes;
    std::vector<int> runs;   // length of each run: positive literal, negative replicate
    std::string error;       // empty when the data were well formed
};

// A header of 0 to 127 copies the next header + 1 bytes; one of -1 to -127 repeats the next byte 1
// - header times. For example 02 01 02 03 FD 04 gives 1 2 3 4 4 4 4 with runs 3 and -4, since FD
// is -3 as a signed byte.
inline UnpackResult unpackByteRun1(std::span<const uint8_t> packed)
{
    UnpackResult r;
    size_t i = 0;
    while (i < packed.size()) {
        const auto n = static_cast<int8_t>(packed[i++]);
        // Many readers skip this header. Here it is an error, so a packer that emits it fails the
        // tests, and the replicate count below stays at 128 or less.
        if (n == -128) {
            r.error = "no-op header 0x80";
            return r;
        }
        if (n >= 0) {
            const size_t count = static_cast<size_t>(n) + 1;
            if (i + count > packed.size()) {
                r.error = "literal run past the end";
                return r;
            }
            r.bytes.insert(r.bytes.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                           packed.begin() + static_cast<std::ptrdiff_t>(i + count));
            r.runs.push_back(static_cast<int>(count));
            i += count;
        } else {
            if (i >= packed.size()) {
                r.error = "replicate run without its byte";
                return r;
            }
            const int count = 1 - n;
            r.bytes.insert(r.bytes.end(), static_cast<size_t>(count), packed[i++]);
            // The sign keeps the two kinds of run apart; a test that cares only about length takes
            // the absolute value.
            r.runs.push_back(-count);
        }
    }
    return r;
}

// The caller must make sure that four bytes exist from the given offset. Each byte is widened
// before its shift, because a promoted int could not hold a byte of 0x80 or more shifted by 24.
// The bytes 00 00 01 F3 give 499.
inline uint32_t bigLong(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

inline uint16_t bigWord(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

struct Form {
    std::string type;
    // A list and not a map, so that tests can check the order of the chunks and repeated
    // identifiers are kept.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    std::string error;
};

inline Form readForm(std::span<const uint8_t> file)
{
    Form form;
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "FORM") {
        form.error = "not a FORM";
        return form;
    }
    const uint32_t length = bigLong(file, 4);
    // The stored length leaves out the identifier and the length field itself, 8 bytes together: a
    // file of 44 bytes must say 36. Both missing and trailing bytes are refused.
    if (static_cast<size_t>(length) + 8 != file.size()) {
        form.error =
            "FORM length " + std::to_string(length) + " for a file of " + std::to_string(file.size());
        return form;
    }
    form.type.assign(file.begin() + 8, file.begin() + 12);
    size_t at = 12;
    while (at < file.size()) {
        if (at + 8 > file.size()) {
            form.error = "chunk header past the end";
            return form;
        }
        const uint32_t n = bigLong(file, at + 4);
        const size_t padded = n + (n & 1u);
        if (at + 8 + padded > file.size()) {
            form.error = "chunk body past the end";
            return form;
        }
        if ((n & 1u) != 0 && file[at + 8 + n] != 0) {
            form.error = "pad byte not zero";
            return form;
        }
        form.chunks.emplace_back(std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                                             file.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                                 std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                                      file.begin() +
                                                          static_cast<std::ptrdiff_t>(at + 8 + n)));
        // Moves past the 8-byte header, the body and its pad, so a body of 3 bytes advances by 12.
        // The copy above left the pad out.
        at += 8 + padded;
    }
    return form;
}

struct Bitmap {
    std::string form;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t planes = 0;
    uint8_t compression = 0;
    std::vector<uint8_t> cmap;
    // The size as stored, before unpacking, so that tests can hold the packed form to a limit.
    size_t storedBodySize = 0;
    std::vector<uint8_t> pixels;   // width x height, rows top first
    std::string error;

    // Coordinates are not checked; they must lie inside the picture, and decoding must have
    // succeeded.
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)]; }
};

inline Bitmap decodeBitmap(std::span<const uint8_t> file)
{
    Bitmap b;
    const Form form = readForm(file);
    if (!form.error.empty()) {
        b.error = form.error;
        return b;
    }
    b.form = form.type;
    std::map<std::string, std::vector<uint8_t>> chunks;
    for (const auto& [id, body] : form.chunks) {
        // If an identifier occurs twice, the later chunk wins.
        chunks[id] = body;
    }
    // The exact header size also guarantees that the fixed offsets read below, up to 10, exist.
    if (chunks.count("BMHD") == 0 || chunks["BMHD"].size() != 20 || chunks.count("BODY") == 0) {
        b.error = "missing or short BMHD, or no BODY";
        return b;
    }
    const std::vector<uint8_t>& h = chunks["BMHD"];
    b.width = bigWord(h, 0);
    b.height = bigWord(h, 2);
    b.planes = h[8];
    b.compression = h[10];
    // Without a CMAP chunk this inserts an empty one, so a missing palette shows as an empty cmap
    // and not as an error. The reference h stays valid, since inserting into a std::map does not
    // move its other elements.
    b.cmap = chunks["CMAP"];
    const std::vector<uint8_t>& body = chunks["BODY"];
    b.storedBodySize = body.size();
    const size_t area = static_cast<size_t>(b.width) * b.height;
    if (b.compression == 1) {
        // Each row is packed on its own: unpack row by row and insist on exact row ends.
        size_t at = 0;
        for (int row = 0; row < b.height; ++row) {
            std::vector<uint8_t> line;
            while (line.size() < b.width) {
                if (at >= body.size()) {
                    b.error = "body ends inside row " + std::to_string(row);
                    return b;
                }
                const auto n = static_cast<int8_t>(body[at]);
                // The packed size of one run: a literal takes its header and n + 1 bytes, a
                // replicate its header and one byte. Header 02 therefore takes 4 bytes. Passing
                // exactly one run to the unpacker shows where each run falls within the row.
                const size_t take = n >= 0 ? static_cast<size_t>(n) + 2 : 2;
                if (at + take > body.size()) {
                    b.error = "run past the end of the body";
                    return b;
                }
                const UnpackResult run = unpackByteRun1(std::span(body).subspan(at, take));
                if (!run.error.empty()) {
                    b.error = run.error;
                    return b;
                }
                line.insert(line.end(), run.bytes.begin(), run.bytes.end());
                at += take;
            }
            // The loop stops at or beyond the width, so only an overshoot gets here: runs of 3 and
            // 4 in a row of 5 make 7.
            if (line.size() != b.width) {
                b.error = "a run crosses the end of row " + std::to_string(row);
                return b;
            }
            b.pixels.insert(b.pixels.end(), line.begin(), line.end());
        }
        if (at != body.size()) {
            b.error = "bytes left over after the last row";
            return b;
        }
    } else if (b.compression == 0) {
        // One byte per pixel, with no padding at row ends even when the width is odd.
        if (body.size() != area) {
            b.error = "stored body of the wrong size";
            return b;
        }
        b.pixels = body;
    } else {
        b.error = "unknown compression";
    }
    return b;
}

}   // namespace tooltest
