#pragma once
// Writing IFF files: a FORM of flat chunks, the ByteRun1 packer, and ILBM/PBM bitmaps whose BODY
// holds chunky pixels (one byte per pixel, rows top first), the layout the program's loader reads
// for both form types. Only the PBM form is chunky for other IFF readers too (an ILBM of theirs
// holds bit planes), so files meant for other tools are PBMs; the chunky ILBM serves the tests
// of the program's loader.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/image.h"
#include "tools/palette.h"

namespace tools {

// ByteRun1 of one run of bytes, appended to out: a header n of 0..127 is followed by n + 1
// literal bytes, a header of -1..-127 by one byte to repeat 2..128 times. The no-op header -128
// is never written.
void packByteRun1(std::span<const uint8_t> in, std::vector<uint8_t>& out);
std::vector<uint8_t> packByteRun1(std::span<const uint8_t> in);

// Collects chunks and lays them out as one FORM: big-endian lengths, a pad byte after every
// odd-length body, and the FORM length counting the type and every chunk with its padding.
class IffWriter {
public:
    explicit IffWriter(std::string_view formType);

    void addChunk(std::string_view id, std::span<const uint8_t> body);
    std::vector<uint8_t> bytes() const;

private:
    std::string formType;
    std::vector<uint8_t> chunks;
};

enum class BitmapForm { Ilbm, Pbm };
enum class BodyCompression : uint8_t { Stored = 0, ByteRun1 = 1 };

struct BitmapLayout {
    BitmapForm form = BitmapForm::Pbm;
    BodyCompression compression = BodyCompression::Stored;
    uint8_t xAspect = 1;   // width : height of one pixel as the picture is meant to be seen
    uint8_t yAspect = 1;
};

// A complete bitmap file: BMHD, CMAP (all 256 entries), BODY. A packed body is packed row by
// row, so no run crosses the end of a row.
std::vector<uint8_t> encodeBitmap(const Image& image, const Palette& palette, const BitmapLayout& layout);

}   // namespace tools
