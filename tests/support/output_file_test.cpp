// Files written whole or not at all: what stands at the target's name and at the temporary one,
// and a write that fails part way.

#include "support/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/common/files.h"

namespace {

namespace fs = std::filesystem;
using Replace = OutputFile::Replace;

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file,
// so existence has to be checked separately, by namesIn or fs::exists.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name in the folder but the ones the case made, so that a temporary file left behind shows.
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    // Entries are listed by their own names without following links, so a dangling link still
    // counts as a name in the folder.
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator gives no fixed order. Sorting lets the result be compared with ==, so expected
    // lists must be written in sorted order too: out, out.part, victim.
    std::sort(names.begin(), names.end());
    return names;
}

// Each case sets up a fresh folder through its before function, makes one call to writeWholeFile,
// and then checks three things: the result and message, the contents behind the names, and the
// exact list of names left in the folder.
TEST(OutputFile, WhatStandsAtTheNamesDecidesWhatIsWritten)
{
    const struct {
        const char* what;
        // The function must return void, because an ASSERT inside it leaves by a plain return.
        // Such a failure ends only the setup, not the test around it.
        std::function<void(const kit::TempDir&)> before;
        Replace replace;
        // Matched as a part of the message, so a case may give just the stable words. An empty
        // string is found in any message, which leaves the check of the return value to carry the
        // successful cases.
        const char* error;    // empty: written
        // A null pointer means the contents are not read at all, as for a folder, a dangling link
        // or a target in a folder that does not exist.
        const char* out;      // the contents of out afterwards, or of what out links to
        const char* victim;   // the contents of victim afterwards ("" when there is none)
        std::vector<std::string> names;
    } cases[] = {
        {"nothing there", [](const kit::TempDir&) {}, Replace::Yes, "", "new", "", {"out"}},
        {"a file, replaced",
         [](const kit::TempDir& d) { d.write("out", std::string("old")); },
         Replace::Yes,
         "",
         "new",
         "",
         {"out"}},
        {"a file, kept",
         [](const kit::TempDir& d) { d.write("out", std::string("old")); },
         Replace::No,
         "exists",
         "old",
         "",
         {"out"}},
        {"a folder",
         [](const kit::TempDir& d) { fs::create_directory(d.file("out")); },
         Replace::Yes,
         "is a directory, not a regular file",
         nullptr,
         "",
         {"out"}},
        {"a link to a file",
         [](const kit::TempDir& d) {
             d.write("victim", std::string("mine"));
             // A relative link target is resolved from the folder holding the link, so this points
             // at the victim beside it and not at a file in the working directory.
             fs::create_symlink("victim", d.file("out"));
         },
         Replace::Yes,
         "is a symbolic link, not a regular file",
         "mine",
         "mine",
         {"out", "victim"}},
        {"a dangling link",
         [](const kit::TempDir& d) { fs::create_symlink("victim", d.file("out")); },
         Replace::Yes,
         "is a symbolic link",
         nullptr,
         "",
         {"out"}},
        {"a FIFO",
         [](const kit::TempDir& d) { ASSERT_EQ(::mkfifo(d.file("out").c_str(), 0600), 0); },
         Replace::Yes,
         "is a FIFO, not a regular file",
         nullptr,
         "",
         {"out"}},
        {"a link at the temporary name",
         [](const kit::TempDir& d) {
             d.write("victim", std::string("mine"));
             // Here the write has to succeed although the temporary name is taken. The victim must
             // keep its contents and the link must stay, which shows that the link was neither
             // written through nor removed.
             fs::create_symlink("victim", d.file("out.part"));
         },
         Replace::Yes,
         "",
         "new",
         "mine",
         {"out", "out.part", "victim"}},
        {"a dangling link at the temporary name",
         [](const kit::TempDir& d) { fs::create_symlink("victim", d.file("out.part")); },
         Replace::Yes,
         "",
         "new",
         "",
         {"out", "out.part"}},
        {"a leftover temporary file",
         [](const kit::TempDir& d) { d.write("out.part", std::string("left")); },
         Replace::Yes,
         "",
         "new",
         "",
         {"out", "out.part"}},
        {"no such folder",
         [](const kit::TempDir&) {},
         Replace::Yes,
         "cannot be written: No such file or directory",
         nullptr,
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::TempDir dir;
        c.before(dir);
        // An empty list of names marks the case with no folder: the target moves to none/out, and
        // the temporary directory itself must still be empty afterwards.
        const std::string out = c.names.empty() ? dir.file("none/out") : dir.file("out");
        std::string error;
        const bool written = writeWholeFile(out, "new", c.replace, error);
        EXPECT_EQ(written, std::string(c.error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Opening a FIFO for reading waits for a writer, so the null pointer in that case also
        // keeps the test from hanging here.
        if (c.out != nullptr) {
            EXPECT_EQ(contents(out), c.out);
        }
        // An empty victim only skips this comparison. That no victim came into being through a
        // dangling link is shown by the list of names below.
        if (std::string(c.victim) != "") {
            EXPECT_EQ(contents(dir.file("victim")), c.victim);
        }
        EXPECT_EQ(namesIn(dir.path()), c.names);
        // Two cases end with exactly these names, the dangling link and the leftover file. The
        // list alone cannot tell whether out.part was replaced, so what stands there is checked as
        // well: still a link, or still holding its old text.
        if (c.names == std::vector<std::string>{"out", "out.part"}) {
            EXPECT_TRUE(fs::is_symlink(dir.file("out.part")) || contents(dir.file("out.part")) == "left");
        }
    }
}

TEST(OutputFile, AReplacedFileKeepsItsPermissions)
{
    kit::TempDir dir;
    const std::string out = dir.write("out", std::string("old"));
    // The mode is set explicitly so that the starting point does not depend on the umask.
    // Owner-only access also differs from the 0644 a new file gets under the common umask 022, so
    // a mode that was not carried over would show.
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(writeWholeFile(out, "new", Replace::Yes, error)) << error;
    struct stat status { };
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// The data are far larger than the size limit, 100000 bytes against 4096, so the failure comes
// from writing and not from opening. An existing target must keep its old contents, and a new one
// must not appear under either Replace value.
TEST(OutputFile, AWriteThatFailsLeavesTheTargetAsItWasAndSaysWhy)
{
    const struct {
        const char* what;
        bool existing;
        Replace replace;
    } cases[] = {{"over a file", true, Replace::Yes},
                 {"a new file", false, Replace::Yes},
                 {"a new name", false, Replace::No}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::TempDir dir;
        if (c.existing) {
            dir.write("out", std::string("old"));
        }
        std::string error;
        // Starts as true so that the check below can pass only if the call itself returned false.
        bool written = true;
        {
            // The inner block ends the life of this object before the checks run, which read files
            // and may have to write failure output.
            const kit::FileSizeLimit limit(4096);
            written = writeWholeFile(dir.file("out"), std::string(100000, 'x'), c.replace, error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "cannot be written: File too large");
        EXPECT_EQ(fs::exists(dir.file("out")), c.existing);
        if (c.existing) {
            EXPECT_EQ(contents(dir.file("out")), "old");
        }
        // Counts every name in the folder, so a half-written temporary file would make it one too
        // many.
        EXPECT_EQ(namesIn(dir.path()).size(), c.existing ? 1u : 0u);
    }
}

// A file written while the program runs has its name from the start, and keeps what was written
// when the program goes no further.
TEST(OutputFile, APublishedFileHoldsItsNameWhileItIsWritten)
{
    kit::TempDir dir;
    const std::string out = dir.file("out");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(out, error)) << error;
    file.write("first\n");
    ASSERT_TRUE(file.publish(Replace::No, error)) << error;
    // Nothing has flushed the stream from the test's side, so publish itself must bring the text
    // written so far into the file.
    EXPECT_EQ(contents(out), "first\n");
    file.write("second\n");
    // The file is read back through a separate stream, which sees the second line only after the
    // buffer has been flushed.
    std::fflush(file.stream());
    EXPECT_EQ(contents(out), "first\nsecond\n");
    EXPECT_TRUE(file.finish(error)) << error;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});

    OutputFile second;
    // Opening succeeds although the name is taken. The clash is found only when publish is asked
    // not to replace.
    ASSERT_TRUE(second.open(out, error)) << error;
    EXPECT_FALSE(second.publish(Replace::No, error));
    EXPECT_EQ(error, "File exists");
    EXPECT_EQ(second.errorNumber(), EEXIST);
    EXPECT_EQ(contents(out), "first\nsecond\n");
    // The second object is still alive here, so its temporary name must be gone as soon as publish
    // has failed, without waiting for the destructor.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
}

}   // namespace
