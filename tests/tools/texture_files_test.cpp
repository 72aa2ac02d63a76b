// velmora-assets import and export, run as a player runs them: PNG pictures made here with known
// colours, every generated texture out and back in, bad input of every kind, and an imported
// texture on its wall in a replay frame.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/common/bitmaps.h"
#include "tests/common/files.h"
#include "tests/tools/bitmap_decoder.h"
#include "tools/data_files.h"
#include "tools/iff_writer.h"
#include "tools/palette.h"
#include "tools/textures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Wraps a string for the shell in single quotes, inside which nothing else is special. A quote in
// the string closes the quoting, adds an escaped quote and opens it again, so it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty result and no
// failure here, so callers find out when they decode or compare it.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a scratch folder of its own and a way to run the real executable in it. run()
// returns the exit status and keeps the error text in errors_, which the next run replaces. Names
// given to the program may be relative, since the command first changes to that folder; the test
// process itself stays where it is and needs path().
class TextureFiles : public testing::Test {
protected:
    // Runs the generator with arguments; its status, and its error output in errors_.
    int run(const std::string& arguments)
    {
        const fs::path log = dir_ / "errors.txt";
        // In the scratch folder, so that files are named as a player names them.
        const std::string command = "cd " + quoted(dir_.string()) + " && " + quoted(VELMORA_ASSETS_EXE) +
                                    " " + arguments + " 2> " + quoted(log.string());
        // The command goes through the shell, so any file name in the arguments with special
        // characters has to pass through quoted() first.
        const int status = std::system(command.c_str());
        const Bytes text = readFile(log);
        errors_.assign(text.begin(), text.end());
        // Anything but a normal exit gives -1, a status that no test expects, so it can't be taken
        // for a refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes four bytes a pixel, rows one after the other. A failed ASSERT_TRUE leaves only this
    // helper and the calling test goes on, so the first error reported is the one to look at.
    void writePng(const std::string& name, int width, int height, const Bytes& rgba)
    {
        std::string error;
        ASSERT_TRUE(png::writePngRgba(path(name), png::RgbaPicture{width, height, rgba}, error)) << error;
    }

    // Declared before dir_, which is initialised from it; members are initialised in the order of
    // their declaration, so swapping the two would read an object not yet made.
    kit::TempDir temp_;
    fs::path dir_{temp_.path()};
    std::string errors_;
};

// A row of pixels, one per case, imported once: each must take its expected index.
TEST_F(TextureFiles, KnownColoursTakeTheirIndicesAndClearPixelsColourZero)
{
    const tools::Palette p = tools::gamePalette();
    const auto opaque = [&](int index) {
        const tools::Rgb& c = p[static_cast<size_t>(index)];
        return Bytes{c.r, c.g, c.b, 255};
    };
    // The components are added as int, so the sum can't overflow eight bits, and an odd sum rounds
    // down: 85 and 170 give 127.
    const auto between = [&](int a, int b) {
        const tools::Rgb& x = p[static_cast<size_t>(a)];
        const tools::Rgb& y = p[static_cast<size_t>(b)];
        return Bytes{static_cast<uint8_t>((x.r + y.r) / 2), static_cast<uint8_t>((x.g + y.g) / 2),
                     static_cast<uint8_t>((x.b + y.b) / 2), 255};
    };
    // Opaque pixels must not land on colour 0, the plain floor or the plain sky, even where one of
    // those holds their exact colour. That is why black goes to 128, the floor's brown to its twin
    // and the sky's blue to an entry beside it. Only an alpha of 0 counts as clear, since alpha 1
    // still takes its colour, and the key colour must match exactly, since one step of blue away
    // is an ordinary pixel. Where two entries may be equally near, the set allows either.
    const struct {
        const char* what;
        Bytes rgba;
        std::set<int> indices;   // any of these is right
    } cases[] = {
        {"an entry's own colour", opaque(20), {20}},
        {"a text colour", opaque(4), {4}},
        {"the lightest gold", opaque(255), {255}},
        {"the floor's brown, from its twin", opaque(tools::kPlainFloorColour), {tools::kFloorBrownTwin}},
        {"the plain sky's blue, from a neighbour", opaque(tools::kPlainSkyColour), {158, 160}},
        {"black, which colour 0 holds, from the darkest entry", Bytes{0, 0, 0, 255}, {128}},
        {"halfway between two shades", between(100, 101), {100, 101}},
        {"a clear pixel of any colour", Bytes{255, 255, 255, 0}, {0}},
        {"a barely covered pixel at its colour", Bytes{p[4].r, p[4].g, p[4].b, 1}, {4}},
        {"the key colour", Bytes{0xFF, 0x00, 0xFF, 255}, {0}},
        {"next to the key colour", Bytes{0xFF, 0x00, 0xFE, 255}, {5, 13}},
    };
    Bytes rgba;
    // Laid end to end, so that the pixel at x in the imported bitmap belongs to cases[x].
    for (const auto& c : cases) {
        rgba.insert(rgba.end(), c.rgba.begin(), c.rgba.end());
    }
    const int width = static_cast<int>(std::size(cases));
    writePng("cases.png", width, 1, rgba);
    ASSERT_EQ(run("import " + quoted(path("cases.png")) + " " + quoted(path("cases.pbm")) +
                  " --clear ff00ff"),
              0)
        << errors_;
    const tooltest::Bitmap b = tooltest::decodeBitmap(readFile(path("cases.pbm")));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.form, "PBM ");
    ASSERT_EQ(b.width, width);
    ASSERT_EQ(b.height, 1);
    EXPECT_EQ(b.cmap, tools::cmapBytes(p));
    for (int x = 0; x < width; ++x) {
        // The int makes the message print the index as a number; an eight-bit value would be
        // streamed as a character.
        EXPECT_EQ(cases[x].indices.count(b.at(x, 0)), 1u) << cases[x].what << ": " << int{b.at(x, 0)};
    }
}

TEST_F(TextureFiles, AGivenPaletteIsTheOneMatchedAndCarried)
{
    // Grey fills every entry but three, colour 0 included. An importer that matched against the
    // game palette, or that let an opaque pixel take 0, would give other indices than the ones
    // expected below.
    tools::Palette own{};
    for (tools::Rgb& c : own) {
        c = tools::Rgb{128, 128, 128};
    }
    own[1] = tools::Rgb{200, 0, 0};
    own[2] = tools::Rgb{0, 200, 0};
    own[3] = tools::Rgb{0, 0, 200};
    // Serves only as a carrier of the palette; its 2 x 2 image has no part in the result.
    temp_.write("own.lbm",
                tools::encodeBitmap(tools::Image(2, 2), own,
                                    {tools::BitmapForm::Pbm, tools::BodyCompression::Stored, 1, 1}));
    // Each pixel lies within 10 a component of its entry: 190, 10, 10 belongs to 200, 0, 0, and
    // the last one is within 8 of the grey.
    writePng("rgb.png", 4, 1,
             Bytes{190, 10, 10, 255, 10, 190, 10, 255, 10, 10, 190, 255, 120, 130, 128, 255});
    ASSERT_EQ(run("import " + quoted(path("rgb.png")) + " " + quoted(path("rgb.pbm")) + " --palette " +
                  quoted(path("own.lbm"))),
              0)
        << errors_;
    const tooltest::Bitmap b = tooltest::decodeBitmap(readFile(path("rgb.pbm")));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.cmap, tools::cmapBytes(own));
    EXPECT_EQ(b.pixels, (Bytes{1, 2, 3, 4}));   // 4: the first grey that is not 0
}

// A flat colour halfway between two shades: plain matching paints it one shade, both ditherings
// mix the two so that the texture's mean colour comes near the picture's.
TEST_F(TextureFiles, DitheringMixesNeighbouringShadesTowardsTheColour)
{
    const tools::Palette p = tools::gamePalette();
    const tools::Rgb a = p[100];
    const tools::Rgb b = p[101];
    // Kept as fractions to compare with later. The picture itself can only hold whole values, so a
    // component may be up to half a step below this, which the tolerance of 2.0 absorbs.
    const double want[3] = {(a.r + b.r) / 2.0, (a.g + b.g) / 2.0, (a.b + b.b) / 2.0};
    constexpr int kSize = 32;
    Bytes rgba;
    for (int i = 0; i < kSize * kSize; ++i) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(want[0]), static_cast<uint8_t>(want[1]),
                                 static_cast<uint8_t>(want[2]), 255});
    }
    writePng("flat.png", kSize, kSize, rgba);
    const struct {
        const char* option;
        bool mixes;
    } cases[] = {{"", false}, {"--dither", true}, {"--dither=diffusion", true}, {"--dither=ordered", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // An empty option leaves only a trailing space, so the first case runs the import with
        // plain matching.
        ASSERT_EQ(run("import " + quoted(path("flat.png")) + " " + quoted(path("flat.pbm")) + " " + c.option),
                  0)
            << errors_;
        const tooltest::Bitmap t = tooltest::decodeBitmap(readFile(path("flat.pbm")));
        ASSERT_EQ(t.error, "");
        const std::set<uint8_t> used(t.pixels.begin(), t.pixels.end());
        double mean[3] = {0, 0, 0};
        for (uint8_t i : t.pixels) {
            mean[0] += p[i].r;
            mean[1] += p[i].g;
            mean[2] += p[i].b;
        }
        double off = 0;
        for (int k = 0; k < 3; ++k) {
            // Takes the worst of the three components. The sums run over all 1024 pixels, so
            // dividing by that number gives the mean colour of the whole texture.
            off = std::max(off, std::abs(mean[k] / (kSize * kSize) - want[k]));
        }
        if (c.mixes) {
            EXPECT_GE(used.size(), 2u);
            // Two shades alone would not do: the mean shows that they are mixed in about the right
            // proportion, not merely both present.
            EXPECT_LT(off, 2.0);
        } else {
            EXPECT_EQ(used.size(), 1u);
        }
    }
}

// Every texture of ours out to a PNG and back: the same pixels, colour 0 clear in the PNG.
TEST_F(TextureFiles, EveryGeneratedTextureComesBackAsTheSamePixels)
{
    std::map<std::string, Bytes> files;
    // Indexed by name, because the list of textures below carries names and not bytes. A texture
    // for which no data file was built makes files.at() throw and fails the test.
    for (tools::DataFile& f : tools::buildDataFiles()) {
        files[f.name] = std::move(f.bytes);
    }
    for (const tools::TextureFile& texture : tools::textureFiles()) {
        SCOPED_TRACE(texture.name);
        temp_.write(texture.name, files.at(texture.name));
        ASSERT_EQ(run("export " + quoted(path(texture.name)) + " " + quoted(path("out.png"))), 0) << errors_;
        png::RgbaPicture png;
        std::string error;
        ASSERT_TRUE(png::readPngRgba(path("out.png"), UINT64_MAX, png, error)) << error;
        const tooltest::Bitmap original = tooltest::decodeBitmap(files.at(texture.name));
        // The sizes have to agree before the loop, which reads the alpha of the PNG at positions
        // counted from the original's pixels.
        ASSERT_EQ(png.width, original.width);
        ASSERT_EQ(png.height, original.height);
        size_t clear = 0;
        for (size_t i = 0; i < original.pixels.size(); ++i) {
            // Despite its name this counts disagreements: a pixel adds 1 when it is clear but not
            // colour 0, or colour 0 but not clear. Index 5 with alpha 0 adds 1, index 0 with alpha
            // 0 adds nothing. Summing them gives one message for a texture and not one for each
            // pixel.
            clear += (png.rgba[i * 4 + 3] == 0) == (original.pixels[i] == 0) ? 0 : 1;
        }
        EXPECT_EQ(clear, 0u) << "pixels whose clearness is not that of colour 0";

        // No --clear here: the alpha channel alone has to bring colour 0 back.
        ASSERT_EQ(run("import " + quoted(path("out.png")) + " " + quoted(path("back.lbm"))), 0) << errors_;
        const tooltest::Bitmap back = tooltest::decodeBitmap(readFile(path("back.lbm")));
        ASSERT_EQ(back.error, "");
        EXPECT_EQ(back.form, "PBM ");
        // Equal indices, not just equal colours. A texture that used the plain floor's entry would
        // return with its twin and fail here, so the generated textures have to keep to indices
        // that an import can choose.
        EXPECT_TRUE(back.pixels == original.pixels);
        EXPECT_EQ(back.cmap, original.cmap);
    }
}

// Export reads a bitmap as the program does, whatever its form and body; a colour table shorter
// than 256 entries is padded with black, as the program pads it for the DAC.
TEST_F(TextureFiles, ExportShowsEveryFormAndBodyAsTheProgramReadsIt)
{
    // Small, but with something for each path: runs of three and five equal pixels for ByteRun1,
    // single values between them, colour 0 for the clear case, and 200, which needs the highest
    // bit plane of an ILBM.
    tools::Image image(6, 2);
    image.pixels = Bytes{0, 1, 1, 1, 200, 3, 7, 7, 7, 7, 7, 9};
    const tools::Palette p = tools::gamePalette();
    const struct {
        tools::BitmapForm form;
        tools::BodyCompression compression;
    } cases[] = {
        {tools::BitmapForm::Ilbm, tools::BodyCompression::Stored},
        {tools::BitmapForm::Ilbm, tools::BodyCompression::ByteRun1},
        {tools::BitmapForm::Pbm, tools::BodyCompression::Stored},
        {tools::BitmapForm::Pbm, tools::BodyCompression::ByteRun1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form) * 2 + static_cast<int>(c.compression));
        temp_.write("in.lbm", tools::encodeBitmap(image, p, {c.form, c.compression, 1, 1}));
        ASSERT_EQ(run("export in.lbm out.png"), 0) << errors_;
        png::RgbaPicture png;
        std::string error;
        ASSERT_TRUE(png::readPngRgba(path("out.png"), UINT64_MAX, png, error)) << error;
        ASSERT_EQ(png.width, 6);
        ASSERT_EQ(png.height, 2);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const tools::Rgb& want = p[image.pixels[i]];
            // Pixel i takes the four bytes from i * 4 on. Alpha has just two values, 0 for colour
            // 0 and 255 for the rest.
            EXPECT_EQ((Bytes(png.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4),
                             png.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4))),
                      (Bytes{want.r, want.g, want.b, static_cast<uint8_t>(image.pixels[i] == 0 ? 0 : 255)}))
                << "pixel " << i;
        }
    }

    // Ten colours only: the eleventh on is black.
    const Bytes full = tools::encodeBitmap(image, p, {});
    tooltest::Form form = tooltest::readForm(full);
    const Bytes& cmap = form.chunks.at(1).second;
    // The bitmap is put together again with its header and body unchanged and the first 30 bytes
    // of its colour table, which are the ten entries 0 to 9.
    temp_.write("short.lbm", kit::iffFile("PBM ", {{"BMHD", form.chunks.at(0).second},
                                                   {"CMAP", Bytes(cmap.begin(), cmap.begin() + 30)},
                                                   {"BODY", form.chunks.at(2).second}}));
    ASSERT_EQ(run("export short.lbm short.png"), 0) << errors_;
    png::RgbaPicture png;
    std::string error;
    ASSERT_TRUE(png::readPngRgba(path("short.png"), UINT64_MAX, png, error)) << error;
    // Pixel 4 starts at byte 16. Its index 200 is past the shortened table, so it comes out black,
    // yet opaque, as only colour 0 is clear.
    EXPECT_EQ((Bytes(png.rgba.begin() + 16, png.rgba.begin() + 20)), (Bytes{0, 0, 0, 255}));   // colour 200
    // Pixel 11 starts at byte 44 and uses index 9, the last entry that the table still has; it
    // guards against cutting one entry too early.
    EXPECT_EQ((Bytes(png.rgba.begin() + 44, png.rgba.begin() + 48)), (Bytes{p[9].r, p[9].g, p[9].b, 255}));
}

TEST_F(TextureFiles, BadInputIsNamedAndLeavesNoOutput)
{
    // A PNG and a palette that work, for the cases that spoil only the other file.
    writePng("good.png", 2, 2, Bytes(16, 255));
    temp_.write("pal.lbm", tools::encodeBitmap(tools::Image(2, 2), tools::gamePalette(), {}));
    temp_.write("text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    const Bytes png = readFile(path("good.png"));
    // Half a PNG still begins with the right signature, so it gets past the check that stops
    // text.png and has to fail later, in the reading, with another message.
    temp_.write("cut.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
    // 256 * 256 is 65536, one pixel more than the limit, so this is the smallest picture that must
    // be refused for its size.
    writePng("large.png", 256, 256, Bytes(256 * 256 * 4, 255));
    temp_.write("anim.lbm", kit::iffFile("ANIM", {{"BMHD", kit::bmhdBytes(2, 2, 0)}}));
    temp_.write("bodiless.lbm", kit::iffFile("PBM ", {{"BMHD", kit::bmhdBytes(2, 2, 0)}}));
    temp_.write("colourless.lbm",
                kit::iffFile("PBM ", {{"BMHD", kit::bmhdBytes(2, 2, 0)}, {"BODY", Bytes(4, 1)}}));
    fs::create_directories(dir_ / "taken.png");
    Bytes longForm = readFile(path("pal.lbm"));
    // Bytes 4 to 7 of an IFF file hold the length of the FORM, highest byte first. A stored 00 00
    // 00 64, which is 100, becomes 00 00 00 6C, 108.
    const uint32_t formLength = (uint32_t{longForm[4]} << 24 | uint32_t{longForm[5]} << 16 |
                                 uint32_t{longForm[6]} << 8 | longForm[7]) +
                                8;
    for (int i = 0; i < 4; ++i) {
        longForm[4 + i] = static_cast<uint8_t>(formLength >> (24 - 8 * i));
    }   // a FORM 8 bytes longer than its file
    temp_.write("long.lbm", longForm);
    // A bitmap header in IFF has 20 bytes; this one stops after 7, so its fields can't all be
    // read.
    temp_.write("shortheader.lbm", kit::iffFile("PBM ", {{"BMHD", Bytes(7, 0)}, {"BODY", Bytes(4, 1)}}));

    const struct {
        std::string arguments;
        std::string file;   // named in the message
        std::string what;   // and what is wrong with it
        std::string output;
    } cases[] = {
        {"import missing.png out.lbm", "missing.png", "No such file", "out.lbm"},
        {"import text.png out.lbm", "text.png", "Not a PNG", "out.lbm"},
        {"import cut.png out.lbm", "cut.png", "not a readable PNG", "out.lbm"},
        {"import large.png out.lbm", "large.png", "65536 pixels, more than the 65535 allowed", "out.lbm"},
        {"import good.png out.lbm --palette missing.lbm", "missing.lbm", "No such file", "out.lbm"},
        {"import good.png out.lbm --palette text.png", "text.png", "not a proper IFF", "out.lbm"},
        {"import good.png out.lbm --palette colourless.lbm", "colourless.lbm", "no CMAP", "out.lbm"},
        {"import good.png no/such/dir/out.lbm", "no/such/dir/out.lbm", "cannot be written",
         "no/such/dir/out.lbm"},
        {"export missing.lbm out.png", "missing.lbm", "No such file", "out.png"},
        {"export anim.lbm out.png", "anim.lbm", "not a valid IFF bitmap", "out.png"},
        {"export bodiless.lbm out.png", "bodiless.lbm", "no BODY", "out.png"},
        {"export good.png out.png", "good.png", "not a proper IFF", "out.png"},
        {"export long.lbm out.png", "long.lbm: unexpected EOF", "long.lbm", "out.png"},
        {"export shortheader.lbm out.png", "shortheader.lbm", "BMHD chunk of 7 bytes", "out.png"},
        {"export pal.lbm taken.png", "taken.png", "is a directory, not a regular file", "taken.png"},
        {"import good.png taken.png", "taken.png", "is a directory, not a regular file", "taken.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Status 1 stands for a file that can't be used, as against 2 for a command line that
        // can't be understood.
        EXPECT_EQ(run(c.arguments), 1);
        EXPECT_NE(errors_.find(c.file), std::string::npos) << errors_;
        EXPECT_NE(errors_.find(c.what), std::string::npos) << errors_;
        // Asks for a regular file and not for mere existence, because taken.png is there as a
        // directory from the start and has to remain one. The .part name is that of the file
        // written beside the output, which must not be left behind either.
        EXPECT_FALSE(fs::is_regular_file(dir_ / c.output));
        EXPECT_FALSE(fs::exists(dir_ / (c.output + ".part")));
    }
}

// What stands at the output's name, or at the name of the file written beside it, is never written
// through nor replaced unless it is a regular file.
TEST_F(TextureFiles, OutputsGoNeitherThroughALinkNorOverWhatIsNotAFile)
{
    writePng("good.png", 2, 2, Bytes(16, 255));
    const std::string victim = temp_.write("victim", std::string("mine"));
    // The target is relative and resolves against the folder of the link, so all three links lead
    // to the file made above.
    fs::create_symlink("victim", dir_ / "link.lbm");
    fs::create_symlink("victim", dir_ / "planted.lbm.part");
    fs::create_symlink("victim", dir_ / "planted.png.part");
    // Opening a FIFO for writing normally blocks until something reads it. The program has to look
    // at what stands there before it opens it, or this case would hang.
    ASSERT_EQ(::mkfifo(path("fifo.lbm").c_str(), 0600), 0);

    const struct {
        std::string arguments;
        int status;
        std::string what;   // in the message, for a refusal
        std::string output;
        fs::file_type left;   // what stands at the output's name afterwards
    } cases[] = {
        {"import good.png link.lbm", 1, "link.lbm: is a symbolic link, not a regular file", "link.lbm",
         fs::file_type::symlink},
        {"import good.png fifo.lbm", 1, "fifo.lbm: is a FIFO, not a regular file", "fifo.lbm",
         fs::file_type::fifo},
        {"export pal.lbm link.lbm", 1, "link.lbm: is a symbolic link", "link.lbm", fs::file_type::symlink},
        {"import good.png planted.lbm", 0, "", "planted.lbm", fs::file_type::regular},
        {"export planted.lbm planted.png", 0, "", "planted.png", fs::file_type::regular},
    };
    temp_.write("pal.lbm", tools::encodeBitmap(tools::Image(2, 2), tools::gamePalette(), {}));
    // The cases run in order and depend on it: the last one exports planted.lbm, which the import
    // before it has made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments), c.status) << errors_;
        // For the runs that succeed the text is empty, and an empty string is found at position 0
        // of any message, so the check passes.
        EXPECT_NE(errors_.find(c.what), std::string::npos) << errors_;
        // symlink_status() looks at the link itself; status() would follow it and report a regular
        // file, hiding a link left in place of the output.
        EXPECT_EQ(fs::symlink_status(dir_ / c.output).type(), c.left);
        EXPECT_EQ(readFile(victim), Bytes({'m', 'i', 'n', 'e'}));
    }
    // The import that succeeded found this link at its .part name and must leave it there, neither
    // written through nor removed.
    EXPECT_TRUE(fs::is_symlink(dir_ / "planted.lbm.part"));
}

TEST_F(TextureFiles, BadUseIsStatusTwoWithTheUsage)
{
    // None of the input files exist, so the arguments must be judged before anything is opened;
    // otherwise the answer would be a missing file and status 1. The two bad keys differ in kind:
    // 12345 is a digit short, while 12345g has six characters of which one is not hex.
    const struct {
        const char* arguments;
        const char* what;
    } cases[] = {
        {"import in.png", "import takes one PNG and one output file"},
        {"import in.png out.lbm extra.lbm", "import takes one PNG and one output file"},
        {"import in.png out.lbm --clear 12345", "six hex digits RRGGBB, not \"12345\""},
        {"import in.png out.lbm --clear 12345g", "six hex digits"},
        {"import in.png out.lbm --palette", "missing value: --palette"},
        {"import in.png out.lbm --dither=random", "unknown option or missing value: --dither=random"},
        {"export in.lbm", "export takes one bitmap and one PNG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_NE(errors_.find(c.what), std::string::npos) << errors_;
        EXPECT_NE(errors_.find("usage: velmora-assets DIR"), std::string::npos) << errors_;
        EXPECT_FALSE(fs::exists(dir_ / "out.lbm"));
    }
}

// The start view of mode 2 replayed over the data folder at from; its one picture.
platform::Picture replayStartView(const fs::path& from, const fs::path& pictures)
{
    fs::create_directories(pictures);
    // Starts in the data folder under test, since the replay finds its files from the current
    // folder. The space after the 2 matters: it makes the 2 an argument, the mode, where 2> would
    // redirect the error output.
    const std::string command = "cd " + quoted(from.string()) + " && " + quoted(VELMORA_REPLAY) +
                                " --frames 1 --png " + quoted(pictures.string()) +
                                " 2 > /dev/null 2>&1 < /dev/null";
    platform::Picture picture;
    std::string error;
    // EXPECT and not ASSERT, since the ASSERT macros can't be used in a function that returns a
    // value. After a failure the caller's check of the picture size ends the test.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(png::readPng((pictures / "frame-00000.png").string(), picture, error)) << error;
    return picture;
}

// Packs a palette colour as 0xRRGGBB in the form that replay pictures hold. The low two bits of
// each component are replaced by its top two: 200 becomes 200 | 3 = 203, while 85, 170 and 255
// stay as they are. Comparing raw palette values with a frame would miss such colours.
uint32_t rgbOf(const tools::Rgb& c)
{
    // As the DAC shows it: six bits a component, widened to eight as the scan-out does.
    const auto widen = [](uint8_t v) { return static_cast<uint32_t>(((v >> 2) << 2) | (v >> 6)); };
    return widen(c.r) << 16 | widen(c.g) << 8 | widen(c.b);
}

// The mossy stone that faces the start, texture 10, replaced by an imported checker of two golds,
// which the start view does not otherwise show: the pixels that change are exactly the ones that
// now show gold, and each of them showed mossy stone before.
TEST_F(TextureFiles, AnImportedTextureShowsWhereItsWallIs)
{
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Works on a copy, so the generated folder stays whole for the other tests and for the replay
    // that gives the picture before the change.
    for (const auto& entry : fs::directory_iterator(VELMORA_DATA_DIR)) {
        fs::copy_file(entry.path(), data / entry.path().filename());
    }
    const tools::Palette p = tools::gamePalette();
    const tools::Rgb golds[2] = {p[245], p[252]};
    Bytes rgba;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Squares of 8 pixels: at x 8, y 0 the sum is 1 and gives the second gold, at x 8, y 8
            // it is 2 and gives the first again.
            const tools::Rgb& c = golds[((x / 8) + (y / 8)) % 2];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        }
    }
    writePng("checker.png", 64, 64, rgba);
    // Replaces the copied moss.lbm in place, which is allowed because it is a regular file.
    ASSERT_EQ(run("import checker.png " + quoted((data / "moss.lbm").string())), 0) << errors_;

    const platform::Picture before = replayStartView(VELMORA_DATA_DIR, dir_ / "before");
    const platform::Picture after = replayStartView(data, dir_ / "after");
    ASSERT_EQ(before.rgb.size(), 320u * 200u);
    ASSERT_EQ(after.rgb.size(), before.rgb.size());
    const std::set<uint32_t> gold = {rgbOf(golds[0]), rgbOf(golds[1])};
    // All the colours that the replaced texture can show, drawn afresh and put through the same
    // widening as the frame. The comparison is by exact colour, so it relies on the wall showing
    // its texture's colours unchanged.
    std::set<uint32_t> moss;
    for (uint8_t i : tools::drawTexture(tools::kMossyStone).pixels) {
        moss.insert(rgbOf(p[i]));
    }
    size_t shown = 0;
    size_t wrong = 0;
    for (size_t i = 0; i < before.rgb.size(); ++i) {
        const bool isGold = gold.count(after.rgb[i]) == 1;
        // If gold were in the view beforehand, a gold pixel afterwards would prove nothing, so the
        // test stops here.
        ASSERT_EQ(gold.count(before.rgb[i]), 0u) << "gold already in the start view";
        shown += isGold ? 1 : 0;
        // A pixel is wrong when it changed without turning gold, turned gold without changing, or
        // is gold where no moss colour stood before. The first catches damage elsewhere in the
        // frame, the last a texture shown on another wall.
        wrong +=
            isGold != (after.rgb[i] != before.rgb[i]) || (isGold && moss.count(before.rgb[i]) == 0) ? 1 : 0;
    }
    // Without this, two identical frames would pass, as they have no wrong pixels either.
    EXPECT_GT(shown, 1000u);
    EXPECT_EQ(wrong, 0u);
}

}   // namespace
