// Replay goldens: each run of runs.txt is replayed headless, and every reviewed picture kept in
// the run's folder must match the replay's picture of the same name, pixel for pixel.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "png/png.h"
#include "tests/common/files.h"

namespace {

namespace fs = std::filesystem;

// The folder is fixed when the test is built, so the table, scripts and pictures are found
// whatever folder the test is started in.
const fs::path kGoldens = VELMORA_GOLDENS_DIR;

// One row of runs.txt, kept as text because the fields go into the replay's command line as they
// are. name and folder start out equal. They part only when a run is repeated with a level file:
// the name changes, while folder still points at the same reviewed pictures.
struct ReplayRun {
    std::string name;
    std::string mode;
    std::string frames;
    std::string script;   // empty: no script
    std::string level;    // a level file of the data folder; empty: the built-in room
    std::string folder;   // where its reviewed pictures are: the run's name
};

// Good rows and complaints are returned side by side, so one bad line neither hides the other runs
// nor goes unreported.
struct Table {
    std::vector<ReplayRun> runs;
    std::vector<std::string> problems;   // one per line that is not a run
};

// An empty string is refused too; find_first_not_of alone would accept it.
bool allDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// gtest names a parameter by this in its output.
void PrintTo(const ReplayRun& run, std::ostream* os)
{
    *os << run.name;
}

Table readTable()
{
    Table table;
    std::ifstream in(kGoldens / "runs.txt");
    if (!in) {
        // An unreadable table is reported as a problem with no runs, so the table test fails with
        // the cause.
        table.problems.push_back("runs.txt cannot be read");
        return table;
    }
    std::string line;
    // The number goes up for blank and comment lines as well, so a problem names the line as an
    // editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        const bool nameOk =
            w[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
        // Mode and frames go into the shell command unquoted, so they must be digits and nothing
        // else. The name becomes a folder and part of a test name, hence its small alphabet. w[0]
        // can be read here because empty lines have already been skipped.
        if ((w.size() != 4 && w.size() != 5) || !nameOk || !allDigits(w[1]) || !allDigits(w[2])) {
            table.problems.push_back("runs.txt line " + std::to_string(number) +
                                     ": expected <name> <mode> <frames> <script or -> [level]");
            continue;
        }
        // A "-" stands for no script, so that a level can still follow in fifth place. "walk 4 60
        // -" gives name and folder "walk", mode "4", frames "60", and an empty script and level.
        table.runs.push_back({w[0], w[1], w[2], w[3] == "-" ? "" : w[3], w.size() == 5 ? w[4] : "", w[0]});
    }
    return table;
}

using Image = platform::Picture;

// Decodes a PNG, whatever its stored format; the error names the file.
bool readPng(const fs::path& path, Image& image, std::string& error)
{
    if (!png::readPng(path.string(), image, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}

// The error code keeps a missing folder from throwing: the iterator is then at its end and the
// list is empty, which both callers report as a failure. The order of the files is not specified.
std::vector<fs::path> goldenFrames(const ReplayRun& run)
{
    std::vector<fs::path> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kGoldens / run.folder, error)) {
        if (entry.path().extension() == ".png") {
            frames.push_back(entry.path());
        }
    }
    return frames;
}

// A diff of two pictures, empty when they agree.
std::string compare(const Image& golden, const Image& replayed)
{
    // Sizes are compared first because the loop below uses one index for both pictures, and the
    // index means the same place only when the widths agree.
    if (golden.width != replayed.width || golden.height != replayed.height) {
        return "size " + std::to_string(replayed.width) + "x" + std::to_string(replayed.height) +
               ", golden " + std::to_string(golden.width) + "x" + std::to_string(golden.height);
    }
    long differing = 0;
    std::string first;
    for (size_t i = 0; i < golden.rgb.size(); ++i) {
        if (golden.rgb[i] != replayed.rgb[i]) {
            // Only the first difference is located, but the count runs on. With a width of 320,
            // index 645 is reported as (5, 2): 645 % 320 is 5 and 645 / 320 is 2.
            if (differing++ == 0) {
                const long pixel = static_cast<long>(i);
                first = " first at (" + std::to_string(pixel % golden.width) + ", " +
                        std::to_string(pixel / golden.width) + ")";
            }
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ," + first;
}

// Inside single quotes the shell takes everything literally except the quote itself. That one is
// written by closing the string, adding an escaped quote and opening it again: it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string& s)
{
    std::string quoted = "'";
    for (char c : s) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The replay tests are made from the good rows only, so a malformed line would just drop its run
// from them. This test is where such a line fails.
TEST(GoldenTable, EveryLineIsARunWithAScriptAndReviewedPictures)
{
    const Table table = readTable();
    for (const std::string& problem : table.problems) {
        ADD_FAILURE() << problem;
    }
    // A floor on the number of runs, so that rows lost from the table are noticed. Raise it as the
    // table grows, or the new rows are not guarded.
    EXPECT_GE(table.runs.size(), 11u);
    for (const ReplayRun& run : table.runs) {
        if (!run.script.empty()) {
            EXPECT_TRUE(fs::is_regular_file(kGoldens / run.script))
                << run.name << ": no script " << run.script;
        }
        EXPECT_FALSE(goldenFrames(run).empty())
            << run.name << ": no reviewed pictures in " << run.name << "/";
    }
}

// Holds no state; the parameter makes each run a test of its own, with its own result.
class Golden : public ::testing::TestWithParam<ReplayRun> { };

TEST_P(Golden, EveryReviewedPictureMatchesTheReplay)
{
    const ReplayRun& run = GetParam();
    const std::vector<fs::path> goldens = goldenFrames(run);
    // With no pictures the loop below would compare nothing and the test would pass.
    ASSERT_FALSE(goldens.empty()) << "no reviewed pictures in " << (kGoldens / run.name);

    kit::TempDir outDir;
    const fs::path out = outDir.path();
    // The replay starts in the data folder, so the level can be given just as the table names it,
    // while the script is given by its path under the goldens folder.
    std::string command = "cd " + shellQuoted(VELMORA_DATA_DIR) + " && " + shellQuoted(VELMORA_REPLAY) +
                          " --frames " + run.frames + " --png " + shellQuoted(out.string());
    if (!run.script.empty()) {
        command += " --script " + shellQuoted((kGoldens / run.script).string());
    }
    if (!run.level.empty()) {
        command += " --level " + shellQuoted(run.level);
    }
    // Standard error is joined after the redirection, so both streams end up in output.txt. The
    // empty input keeps the replay from waiting on a terminal.
    command += " " + run.mode + " >" + shellQuoted((out / "output.txt").string()) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code; a replay ended by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\nsee " << (out / "output.txt");

    bool allMatch = true;
    for (const fs::path& golden : goldens) {
        const fs::path replayed = out / golden.filename();
        Image want;
        Image got;
        std::string error;
        // A missing or differing picture is noted and the loop goes on, so one run shows every
        // such picture. One that cannot be decoded ends the test at once.
        if (!fs::exists(replayed)) {
            ADD_FAILURE() << run.folder << "/" << golden.filename().string()
                          << ": the replay wrote no such frame";
            allMatch = false;
            continue;
        }
        ASSERT_TRUE(readPng(golden, want, error)) << error;
        ASSERT_TRUE(readPng(replayed, got, error)) << error;
        const std::string diff = compare(want, got);
        if (!diff.empty()) {
            ADD_FAILURE() << run.folder << "/" << golden.filename().string() << ": " << diff;
            allMatch = false;
        }
    }
    if (!allMatch) {
        outDir.keep();
        std::cout << "the replay's pictures are left in " << out << "\n";
    }
}

// Test names may hold letters, digits and underscores only.
std::string testName(const ::testing::TestParamInfo<ReplayRun>& info)
{
    std::string name = info.param.name;
    // The table allows no underscore in a name, so this swap cannot make two different names
    // equal: "walk-room-lvl" becomes "walk_room_lvl".
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

// Every run of the built-in room again with the room's file, which must give the same pictures.
std::vector<ReplayRun> runsAndRoomFileRuns()
{
    std::vector<ReplayRun> runs = readTable().runs;
    // The count is taken before the loop because the loop appends; the added runs are not visited.
    const size_t count = runs.size();
    for (size_t i = 0; i < count; ++i) {
        if (runs[i].level.empty()) {
            // A copy, not a reference, since push_back may move the vector's elements. Its folder
            // stays that of the first run, so both are held to the same pictures.
            ReplayRun withFile = runs[i];
            withFile.name += "-room-lvl";
            withFile.level = "room.lvl";
            runs.push_back(withFile);
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::ValuesIn(runsAndRoomFileRuns()), testName);

}   // namespace
