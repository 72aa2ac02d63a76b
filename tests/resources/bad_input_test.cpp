// Every kind of broken input file: the message on the error stream and the exit status.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "resources/bitmap.h"
#include "resources/resource.h"
#include "tests/common/bitmaps.h"
#include "tests/common/files.h"
#include "tests/common/program.h"

using namespace kit;

namespace {

// "{dir}" in a case's texts stands for the test's directory.
std::string expand(std::string text, const std::string& dir)
{
    // Each search starts again at the front, so dir itself must not contain the placeholder, or
    // the loop would not end. The 5 below is the placeholder's length.
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
        text.replace(at, 5, dir);
    }
    return text;
}

// A texture list: the count, then entriesWritten entries, each the good 64x64 wall unless
// replaced gives another text for its index.
std::string list(const std::string& count, int entriesWritten,
                 const std::vector<std::pair<int, std::string>>& replaced = {})
{
    // The count is text and independent of entriesWritten, so a list can promise more than it
    // holds, as "9" with three entries does, or start with something that is no valid count.
    std::string text = count + "\n";
    for (int i = 0; i < entriesWritten; ++i) {
        std::string entry = "64 64 0 {dir}/wall.lbm";
        // An index outside the entries written has no effect, and the last of several replacements
        // for one index wins.
        for (const auto& [index, other] : replaced) {
            if (index == i) {
                entry = other;
            }
        }
        text += entry + "\n";
    }
    return text;
}

// FORM, the form length, the type, one chunk header of the given id and length, and no body.
Bytes headerOnly(uint32_t formLength, const char* type, const char* id, uint32_t length)
{
    // The result is 20 bytes long and ends right after the chunk header, so no byte of the chunk's
    // data is in the file. The form length counts from the type onwards: of 0x2C = 44 bytes, the
    // type takes 4 and the chunk header 8, which leaves the 32 that the messages name. As those
    // messages speak of the form although the file has nothing left either, they also fix that the
    // form's limit is tested before the file's.
    Bytes out;
    putId(out, "FORM");
    put32(out, formLength);
    putId(out, type);
    putId(out, id);
    put32(out, length);
    return out;
}

enum class Loader { Bitmap, List };

// One broken input with the exact outcome expected of it. For a bitmap case the list stays empty
// and is not looked at; for a list case an empty list is itself the input, a stream with nothing
// to read.
struct BadInput {
    const char* what;
    Loader loader;   // loadBitmap of {dir}/bad.lbm, or a ResourceTable from list
    // Left empty by the "file missing" case, which needs the file to be absent.
    Bytes bitmap;    // written as {dir}/bad.lbm when not empty
    std::string list;
    // The whole text of the error stream, including the final newline.
    std::string message;
    int status;
};

// Many cases sit just past a limit, so that a check off by one would let them through: counts 7
// and 129 around the accepted 8 to 128, a BMHD of 19 bytes where 20 are needed, a BODY of 4095
// bytes for 64 x 64 = 4096 pixels, and 256 x 256 = 65536 where 65535 is the most. A new case
// should have a single fault, since the loader stops at the first one it finds.
TEST(BadInput, MessageAndExitStatus)
{
    // The sound bitmap behind the ordinary list entries. Its 64 x 64 size is what the entries with
    // a texture too wide or too tall are measured against.
    const Bytes wall = storedBitmap(tools::BitmapForm::Pbm, 64, 64, Bytes(4096, 5));
    // A small sound file to damage. Cutting 3 bytes leaves 13 of the 16 in its BODY; cutting it to
    // 12 + 8 + 10 keeps the form header, the BMHD chunk header and half of the BMHD's 20 bytes.
    const Bytes good = storedBitmap(tools::BitmapForm::Ilbm, 4, 4, Bytes(16, 1));
    // 66 letters and the four of the extension make 70 characters, one over the limit. It has no
    // directory in front, so its length does not vary with the place where the test runs.
    const std::string longName = std::string(66, 'n') + ".lbm";
    // clang-format off
    const BadInput cases[] = {
        {"file missing", Loader::Bitmap, {}, "", "IffStream: error opening {dir}/bad.lbm\n", 1},
        {"not FORM", Loader::Bitmap, Bytes{'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, "",
         "IffStream: {dir}/bad.lbm is not a proper IFF file\n", 1},
        {"neither ILBM nor PBM", Loader::Bitmap, iffFile("ANIM", {}), "",
         "{dir}/bad.lbm not a valid IFF bitmap (ILBM or PBM)\n", 1},
        {"file ends inside the BODY", Loader::Bitmap, truncated(good, good.size() - 3), "",
         "IffStream: {dir}/bad.lbm: chunk BODY of 16 bytes does not fit in the file (13 bytes left)\n",
         1},
        {"file ends inside the BMHD", Loader::Bitmap, truncated(good, 12 + 8 + 10), "",
         "IffStream: {dir}/bad.lbm: chunk BMHD of 20 bytes does not fit in the file (10 bytes left)\n",
         1},
        // Lengths whose step wrapped to nothing or moved the walk backwards: these hung the loader.
        {"chunk length 0xFFFFFFF8 in a PBM", Loader::Bitmap, headerOnly(0x2C, "PBM ", "XXXX", 0xFFFFFFF8),
         "", "IffStream: {dir}/bad.lbm: chunk XXXX of 4294967288 bytes does not fit in its form (32 bytes left)\n",
         1},
        {"chunk length 0xFFFFFFF7 in an ILBM", Loader::Bitmap, headerOnly(0x2C, "ILBM", "BMHD", 0xFFFFFFF7),
         "", "IffStream: {dir}/bad.lbm: chunk BMHD of 4294967287 bytes does not fit in its form (32 bytes left)\n",
         1},
        {"chunk length 0x7FFFFFF8", Loader::Bitmap, headerOnly(0x2C, "PBM ", "CMAP", 0x7FFFFFF8), "",
         "IffStream: {dir}/bad.lbm: chunk CMAP of 2147483640 bytes does not fit in its form (32 bytes left)\n",
         1},
        {"chunk past the form's end, file long enough", Loader::Bitmap,
         [] {
             // A form length of 14 leaves 2 bytes for the chunk after the type and the chunk
             // header, but the chunk claims 4.
             Bytes f = headerOnly(4 + 8 + 2, "PBM ", "BODY", 4);
             // Puts all 4 claimed bytes into the file, so that only the form's limit can refuse
             // the chunk.
             f.insert(f.end(), 4, 1);
             return f;
         }(),
         "", "IffStream: {dir}/bad.lbm: chunk BODY of 4 bytes does not fit in its form (2 bytes left)\n", 1},
        {"form longer than its file", Loader::Bitmap, headerOnly(0xFFFFFFF0, "PBM ", "BMHD", 0x100), "",
         "IffStream: {dir}/bad.lbm: chunk BMHD of 256 bytes does not fit in the file (0 bytes left)\n", 1},
        {"chunk over 65535 bytes", Loader::Bitmap,
         iffFile("PBM ", {{"BMHD", bmhdBytes(256, 256, 0)}, {"BODY", Bytes(70000, 1)}}), "",
         "IffStream: {dir}/bad.lbm: chunk BODY of 70000 bytes is longer than 65535\n", 1},
        {"no BMHD", Loader::Bitmap, iffFile("PBM ", {{"BODY", Bytes(16, 1)}}), "",
         "{dir}/bad.lbm: no BMHD chunk\n", 1},
        {"no BODY", Loader::Bitmap, iffFile("ILBM", {{"BMHD", bmhdBytes(4, 4, 0)}}), "",
         "{dir}/bad.lbm: no BODY chunk\n", 1},
        {"stored BODY short", Loader::Bitmap,
         iffFile("PBM ", {{"BMHD", bmhdBytes(64, 64, 0)}, {"BODY", Bytes(4095, 1)}}), "",
         "{dir}/bad.lbm: BODY holds 4095 bytes, fewer than 64x64\n", 1},
        {"BODY of compression 2 short", Loader::Bitmap,
         iffFile("PBM ", {{"BMHD", bmhdBytes(8, 8, 2)}, {"BODY", Bytes(10, 1)}}), "",
         "{dir}/bad.lbm: BODY holds 10 bytes, fewer than 8x8\n", 1},
        {"packed picture beyond 16-bit size", Loader::Bitmap,
         iffFile("ILBM", {{"BMHD", bmhdBytes(256, 256, 1)}, {"BODY", {0x81, 1}}}), "",
         "{dir}/bad.lbm: bitmap 256x256 has more than 65535 pixels\n", 1},
        {"texture wider than its bitmap", Loader::List, {},
         list("8", 8, {{3, "128 64 0 {dir}/wall.lbm"}}),
         "resource.dat: entry 3: texture 128x64 is larger than its bitmap {dir}/wall.lbm (64x64)\n",
         1},
        {"texture beyond a 16-bit size", Loader::List, {},
         list("8", 8, {{5, "256 256 0 {dir}/wall.lbm"}}),
         "resource.dat: entry 5: texture 256x256 holds more than 65535 texels\n", 1},
        {"texture taller than its bitmap", Loader::List, {},
         list("8", 8, {{0, "64 65 0 {dir}/wall.lbm"}}),
         "resource.dat: entry 0: texture 64x65 is larger than its bitmap {dir}/wall.lbm (64x64)\n",
         1},
        {"count missing", Loader::List, {}, "",
         "resource.dat: the texture count cannot be read\n", 1},
        {"count not a number", Loader::List, {}, "eight",
         "resource.dat: the texture count cannot be read\n", 1},
        {"count negative", Loader::List, {}, list("-2", 0),
         "resource.dat: the texture count -2 is negative\n", 1},
        {"count 0", Loader::List, {}, list("0", 0),
         "resource.dat: 0 textures listed, at least 8 needed (texture 7 scrolls)\n", 1},
        {"count 7", Loader::List, {}, list("7", 7),
         "resource.dat: 7 textures listed, at least 8 needed (texture 7 scrolls)\n", 1},
        {"count 129", Loader::List, {}, list("129", 129),
         "resource.dat: 129 textures listed, at most 128 can be used (a face names its texture by 7 bits)\n",
         1},
        {"count 32767", Loader::List, {}, list("32767", 1),
         "resource.dat: 32767 textures listed, at most 128 can be used (a face names its texture by 7 "
         "bits)\n",
         1},
        {"entries missing", Loader::List, {}, list("9", 3),
         "resource.dat: entry 3 cannot be read\n", 1},
        {"entry without a name", Loader::List, {}, list("8", 5) + "64 64 0",
         "resource.dat: entry 5 cannot be read\n", 1},
        {"entry not a number", Loader::List, {}, list("8", 8, {{0, "sixty 64 0 {dir}/wall.lbm"}}),
         "resource.dat: entry 0 cannot be read\n", 1},
        {"file name of 70 characters", Loader::List, {}, list("8", 8, {{2, "64 64 0 " + longName}}),
         "resource.dat: entry 2: the file name " + longName + " is longer than 69 characters\n", 1},
        {"file name with an escape sequence", Loader::List, {}, list("8", 8, {{1, "64 64 0 \x1b]0;owned\x07.lbm"}}),
         "resource.dat: entry 1: the file name \\x1B]0;owned\\x07.lbm holds bytes outside printable ASCII\n", 1},
        {"bad bitmap in the list", Loader::List, truncated(good, 10),
         list("8", 8, {{6, "64 64 0 {dir}/bad.lbm"}}), "IffStream: {dir}/bad.lbm: unexpected EOF\n", 1},
        // A short BMHD would take its fields from the next chunk's header ("BODY" as a size).
        {"BMHD of 0 bytes", Loader::Bitmap,
         iffFile("PBM ", {{"BMHD", {}}, {"BODY", Bytes(16, 1)}}), "",
         "{dir}/bad.lbm: BMHD chunk of 0 bytes, shorter than the 20 of a bitmap header\n", 1},
        {"BMHD of 7 bytes", Loader::Bitmap,
         iffFile("PBM ", {{"BMHD", Bytes(7, 0)}, {"BODY", Bytes(16, 1)}}), "",
         "{dir}/bad.lbm: BMHD chunk of 7 bytes, shorter than the 20 of a bitmap header\n", 1},
        {"BMHD of 19 bytes", Loader::Bitmap,
         iffFile("PBM ", {{"BMHD", truncated(bmhdBytes(4, 4, 0), 19)}, {"BODY", Bytes(16, 1)}}), "",
         "{dir}/bad.lbm: BMHD chunk of 19 bytes, shorter than the 20 of a bitmap header\n", 1},
        {"form longer than its file, every chunk whole", Loader::Bitmap,
         [&] {
             Bytes f = good;
             // Bytes 4 to 7 hold the form length, high byte first. Each is widened before its
             // shift, because a byte of 0x80 or more shifted by 24 would not fit in an int. The 8
             // added is the size of one chunk header: after the last whole chunk the form seems to
             // have room for another, and the loader meets the end of the file when it reads that
             // header.
             const uint32_t formLength = (uint32_t{f[4]} << 24 | uint32_t{f[5]} << 16 | uint32_t{f[6]} << 8 | f[7]) + 8;
             for (int i = 0; i < 4; ++i) {
                 // Writes the length back in the same order: i = 0 takes the top byte with a shift
                 // of 24, and i = 3 the lowest with a shift of 0.
                 f[4 + i] = static_cast<uint8_t>(formLength >> (24 - 8 * i));
             }
             return f;
         }(),
         "", "IffStream: {dir}/bad.lbm: unexpected EOF\n", 1},
    };
    // clang-format on
    for (const BadInput& c : cases) {
        // Names the case in a failure, as all of them share the expectations below.
        SCOPED_TRACE(c.what);
        TestMachine<> rig;
        // A new directory for each case, so that a bad.lbm from an earlier one cannot be found by
        // a later one.
        TempDir dir;
        // Present in every case, so a list fails for its own fault and not for want of the
        // ordinary bitmap.
        dir.write("wall.lbm", wall);
        if (!c.bitmap.empty()) {
            dir.write("bad.lbm", c.bitmap);
        }
        // The loaders report an error by ending the program; catchExit turns that into a value, so
        // the loop can go on to the next case.
        const Exit e = catchExit([&] {
            if (c.loader == Loader::Bitmap) {
                Bitmap b;
                loadBitmap(b, dir.file("bad.lbm").c_str());
            } else {
                // The entries name their bitmaps by full path, which is known only now that the
                // directory exists.
                std::istringstream in(expand(c.list, dir.path()));
                ResourceTable table(in);
            }
        });
        // Compared in full, so an additional line of output fails the case as well.
        EXPECT_EQ(e.stderrText, expand(c.message, dir.path()));
        EXPECT_EQ(e.status, c.status);
        EXPECT_FALSE(e.abnormal);
    }
}

}   // namespace
