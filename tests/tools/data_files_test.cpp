/*
 * Checks the generated data set first in memory and then as written by the generator program. The
 * files are built once for the whole suite and kept in a static map by name, which the tests share
 * and only read. Pictures are decoded by the independent test decoder and compared with the
 * palette and title code. The generator is run through the shell, and its files, exit status and
 * error output are compared with the map and the expected messages.
 */
#include "tools/data_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "tests/common/files.h"
#include "tests/tools/bitmap_decoder.h"
#include "tools/palette.h"
#include "tools/title.h"

namespace {

namespace fs = std::filesystem;

// One entry of resource.dat, its four fields separated by white space in this order. The tag must
// equal the position of the entry in the list.
struct Entry {
    int columns = 0;
    int rows = 0;
    int tag = 0;
    std::string name;
};

class DataFiles : public testing::Test {
protected:
    // The test framework calls this once before the first test of the suite, so the data are built
    // a single time however many tests use them.
    static void SetUpTestSuite() { files = new std::map<std::string, std::vector<uint8_t>>(load()); }
    static void TearDownTestSuite()
    {
        delete files;
        files = nullptr;
    }

    static std::map<std::string, std::vector<uint8_t>> load()
    {
        std::map<std::string, std::vector<uint8_t>> m;
        for (tools::DataFile& f : tools::buildDataFiles()) {
            // Two files of the same name would collapse into the last one here.
            m[f.name] = std::move(f.bytes);
        }
        return m;
    }

    // An unknown name throws and so fails the test, where operator[] would quietly add an empty
    // file to the shared map.
    static const std::vector<uint8_t>& file(const std::string& name) { return files->at(name); }

    // The text starts with the number of entries, and that many entries are read after it.
    // Anything behind them is not looked at here; the test of the list counts the lines.
    static std::vector<Entry> resourceList()
    {
        const std::vector<uint8_t>& bytes = file("resource.dat");
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        int count = 0;
        in >> count;
        std::vector<Entry> list(static_cast<size_t>(count));
        for (Entry& e : list) {
            in >> e.columns >> e.rows >> e.tag >> e.name;
        }
        // A failed read leaves the stream in a failed state, so one check after the loop covers
        // the count and every field. It cannot be an ASSERT, because the function returns a value.
        EXPECT_TRUE(in) << "resource.dat ends early";
        return list;
    }

    static std::map<std::string, std::vector<uint8_t>>* files;
};

std::map<std::string, std::vector<uint8_t>>* DataFiles::files = nullptr;

TEST_F(DataFiles, AreTheFilesTheBuildExpects)
{
    std::istringstream listed(VELMORA_DATA_FILES);
    const std::set<std::string> expected{std::istream_iterator<std::string>(listed),
                                         std::istream_iterator<std::string>()};
    std::set<std::string> built;
    for (const auto& [name, bytes] : *files) {
        built.insert(name);
    }
    // Comparing sets ignores the order but catches both a missing file and an extra one.
    EXPECT_EQ(built, expected);
}

TEST_F(DataFiles, ResourceListNamesElevenPbmTexturesInBothEncodings)
{
    const std::vector<uint8_t>& text = file("resource.dat");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12) << "the count and one entry a line";
    const std::vector<Entry> list = resourceList();
    ASSERT_EQ(list.size(), 11u);
    std::set<std::pair<std::string, int>> kinds;
    for (size_t k = 0; k < list.size(); ++k) {
        const Entry& e = list[k];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.tag, static_cast<int>(k));
        EXPECT_LE(e.name.size(), 69u);
        EXPECT_TRUE(std::all_of(e.name.begin(), e.name.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c)) != 0 || c == '.';
        }));
        // Stops the test with a clear message before the lookup in the next line could throw.
        ASSERT_EQ(files->count(e.name), 1u);
        const tooltest::Bitmap b = tooltest::decodeBitmap(file(e.name));
        ASSERT_EQ(b.error, "");
        // Other IFF readers take an ILBM body as bit planes; a PBM is chunky for all of them.
        EXPECT_EQ(b.form, "PBM ");
        // A picture may be larger than the area its entry names, but never smaller.
        EXPECT_GE(b.width, e.columns);
        EXPECT_GE(b.height, e.rows);
        EXPECT_LE(b.storedBodySize, 65535u);
        kinds.insert({b.form, b.compression});
    }
    // Equality demands at least one stored and one packed texture, and nothing but PBM.
    EXPECT_EQ(kinds, (std::set<std::pair<std::string, int>>{{"PBM ", 0}, {"PBM ", 1}}));
    // This entry is looked up by position, so reordering the list affects the check.
    EXPECT_EQ(list[8].columns, 64);
    EXPECT_EQ(list[8].rows, 64);
}

TEST_F(DataFiles, TexturesAndPaletteImageCarryTheGamePalette)
{
    const std::vector<uint8_t> game = tools::cmapBytes(tools::gamePalette());
    const tooltest::Bitmap pal = tooltest::decodeBitmap(file("pal.lbm"));
    ASSERT_EQ(pal.error, "");
    EXPECT_EQ(pal.form, "PBM ");
    EXPECT_EQ(pal.cmap, game);
    for (const Entry& e : resourceList()) {
        EXPECT_EQ(tooltest::decodeBitmap(file(e.name)).cmap, game) << e.name;
    }
}

TEST_F(DataFiles, TitleIsAPackedFullScreenPictureWithItsOwnPalette)
{
    const tooltest::Bitmap title = tooltest::decodeBitmap(file("zz.lbm"));
    ASSERT_EQ(title.error, "");
    EXPECT_EQ(title.form, "PBM ");
    EXPECT_EQ(title.width, 320);
    EXPECT_EQ(title.height, 200);
    EXPECT_EQ(title.compression, 1);
    EXPECT_LE(title.storedBodySize, 65535u);
    EXPECT_EQ(title.cmap, tools::cmapBytes(tools::titlePalette()));
    // The packed body must unpack to exactly the drawn picture. This also needs drawTitle to give
    // the same pixels on each call.
    EXPECT_EQ(title.pixels, tools::drawTitle().pixels);
    EXPECT_EQ(file("clouds.dat").size(), 65536u);
}

// Runs the generator; returns its exit status, its error output in `errors`.
int runGenerator(const std::string& arguments, std::string& errors)
{
    const kit::TempDir dir;
    const fs::path log = fs::path(dir.path()) / "assets.log";
    // The quotes keep paths with spaces in one piece for the shell; callers quote their own
    // arguments in the same way. Only the error output goes to the log.
    const std::string command =
        std::string("\"") + VELMORA_ASSETS_EXE + "\" " + arguments + " 2> \"" + log.string() + "\"";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    // The text is copied out before the function returns, because the log lies in a temporary
    // directory local to this call.
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A program that did not end by a normal exit gives -1, which differs from every status the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two runs into separate directories are compared with each other and with the files built inside
// the test program, so output that changes from run to run or from process to process shows up.
TEST_F(DataFiles, GeneratorWritesTheSameBytesOnEveryRun)
{
    const kit::TempDir first;
    const kit::TempDir second;
    std::string errors;
    ASSERT_EQ(runGenerator("\"" + fs::path(first.path()).string() + "\"", errors), 0) << errors;
    ASSERT_EQ(runGenerator("\"" + fs::path(second.path()).string() + "\"", errors), 0) << errors;
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(fs::path(first.path()))) {
        ++count;
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = readFile(item.path());
        // A file missing from the second directory reads as empty and so differs from any file
        // with contents.
        EXPECT_EQ(bytes, readFile(fs::path(second.path()) / name));
        ASSERT_EQ(files->count(name), 1u);
        EXPECT_EQ(bytes, file(name));
    }
    // The loop sees only files that were written; the count catches those that were not.
    EXPECT_EQ(count, files->size());
}

TEST_F(DataFiles, GeneratorReportsBadUseAndUnwritableDirectories)
{
    std::string errors;
    // Status 2 stands for wrong arguments, while failures to create or write something below give
    // 1.
    EXPECT_EQ(runGenerator("", errors), 2);
    EXPECT_NE(errors.find("usage: velmora-assets DIR"), std::string::npos) << errors;

    // A directory that cannot be made: its parent is a plain file.
    const kit::TempDir scratch;
    fs::create_directories(fs::path(scratch.path()));
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // generator runs.
    std::ofstream(fs::path(scratch.path()) / "plain") << "x";
    const fs::path blocked = fs::path(scratch.path()) / "plain" / "data";
    EXPECT_EQ(runGenerator("\"" + blocked.string() + "\"", errors), 1);
    EXPECT_NE(errors.find(blocked.string()), std::string::npos) << errors;

    // A data file that cannot be written: a directory stands in its place.
    const fs::path data = fs::path(scratch.path()) / "data";
    // This creates the data directory as well, so the run gets past making the directory and fails
    // at the one file.
    fs::create_directories(data / "clouds.dat");
    EXPECT_EQ(runGenerator("\"" + data.string() + "\"", errors), 1);
    EXPECT_NE(errors.find((data / "clouds.dat").string()), std::string::npos) << errors;
}

}   // namespace
