/*
 * Checks where the host programs look for their data files, how they report it, and where input
 * files and saved pictures go. The folder tests run against a small tree made anew in a temporary
 * folder, and the picture tests set the environment variables for one case at a time.
 * findDataFolder returns a DataFolder that holds the choice and the folders tried; dataFolderNote
 * and inputFile then work from that, so their tests fill one in by hand.
 */
#include "host/shared/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/files.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for nullptr) for one test and puts it back after.
class Env {
public:
    // The old value is read before the change and copied into a string, since setenv may
    // invalidate the pointer getenv gave. The environment belongs to the whole process, so no
    // other thread may use it meanwhile.
    Env(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~Env()
    {
        // An empty optional means that the variable was not set, which is not the same as set to
        // an empty string; the two are put back differently.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, perhaps after a later change.
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A tree with a build folder (build/host/velmora beside build/data), an installed one
// (usr/bin/velmora beside usr/share/velmora), a folder of data files and an empty one.
struct Tree {
    // Declared as a member so that the folders last as long as the Tree; the paths from at() are
    // of no use after that.
    kit::TempDir dir;
    Tree()
    {
        for (const char* folder :
             {"build/host", "build/data", "usr/bin", "usr/share/velmora", "mine", "empty"}) {
            fs::create_directories(dir.file(folder));
        }
        dir.write("build/CMakeCache.txt", std::string("# a build folder\n"));
        // Only these folders get a resource.dat. The others exist without one, so a search must
        // pass them by. The programs themselves are not created: their paths are used only as
        // text.
        for (const char* data : {"build/data", "usr/share/velmora", "mine"}) {
            dir.write(std::string(data) + "/resource.dat", std::string("8\n"));
        }
    }
    std::string at(const std::string& p) const { return dir.file(p); }
};

// Compares the folder chosen and also the list of those tried, in order. The list ends at the
// folder that was found, so it shows that the search stopped there.
TEST(DataFolder, ChosenInOrder)
{
    const Tree tree;
    struct Case {
        const char* name;
        std::optional<std::string> named;
        std::string start;
        // The program's full path, or empty when it is not known; then only the start folder is
        // tried.
        std::string exe;
        std::string expected;   // "" for none
        std::vector<std::string> lookedIn;
    };
    const Case cases[] = {
        // The current folder first, as on the PC, wherever the program lies.
        {"current folder",
         std::nullopt,
         tree.at("mine"),
         tree.at("usr/bin/velmora"),
         tree.at("mine"),
         {tree.at("mine")}},
        {"installed",
         std::nullopt,
         tree.at("empty"),
         tree.at("usr/bin/velmora"),
         tree.at("usr/share/velmora"),
         {tree.at("empty"), tree.at("usr/share/velmora")}},
        // A build folder has its data folder beside host/, and no share/.
        {"build",
         std::nullopt,
         tree.at("empty"),
         tree.at("build/host/velmora"),
         tree.at("build/data"),
         {tree.at("empty"), tree.at("build/data")}},
        {"named, relative to the start",
         std::string("../mine"),
         tree.at("empty"),
         tree.at("usr/bin/velmora"),
         tree.at("mine"),
         {tree.at("mine")}},
        // A folder named is the only one: no other is taken in its place.
        {"named, without data",
         std::string("empty"),
         tree.at(""),
         tree.at("usr/bin/velmora"),
         "",
         {tree.at("empty")}},
        {"none",
         std::nullopt,
         tree.at("empty"),
         tree.at("empty/velmora"),
         "",
         {tree.at("empty"), tree.at("share/velmora")}},
        {"no executable known", std::nullopt, tree.at("empty"), "", "", {tree.at("empty")}},
    };
    for (const Case& c : cases) {
        // The last argument is taken from the program's own folder: usr/bin/velmora leads to
        // usr/share/velmora, and empty/velmora to share/velmora, which the tree does not have.
        const host::DataFolder found = host::findDataFolder(c.named, c.start, c.exe, "../share/velmora");
        EXPECT_EQ(found.path, c.expected) << c.name;
        EXPECT_EQ(found.lookedIn, c.lookedIn) << c.name;
        // Tells that a folder was asked for, even when it held no data.
        EXPECT_EQ(found.named, c.named.has_value()) << c.name;
    }
}

// An empty path gives the message on how to get the files; a path gives the one on where they are
// read from. Both list the folders tried, and the option is shown with the name of the program
// that was passed in.
TEST(DataFolder, NoteNamesTheFoldersAndTheOption)
{
    host::DataFolder none;
    none.lookedIn = {"/a", "/b/share/velmora"};
    EXPECT_EQ(host::dataFolderNote(none, "velmora"),
              "velmora: no data files (resource.dat) in /a and /b/share/velmora; velmora-assets DIR writes "
              "them, velmora --data DIR names their folder\n");
    // Copied to keep the same list of folders, so that only the path differs between the two
    // messages.
    host::DataFolder found = none;
    found.path = "/b/share/velmora";
    EXPECT_EQ(host::dataFolderNote(found, "velmora-replay"),
              "velmora-replay: the data files are read from /b/share/velmora (looked in /a and "
              "/b/share/velmora); velmora-replay --data DIR names another folder\n");
}

TEST(DataFolder, InputFileTheStartsThenTheDataFolders)
{
    const Tree tree;
    // own.lvl lies in both folders and maze.lvl only in the data folder, which tells precedence
    // from fallback.
    tree.dir.write("mine/own.lvl", std::string("velmora level 1\n"));
    tree.dir.write("usr/share/velmora/maze.lvl", std::string("velmora level 1\n"));
    tree.dir.write("usr/share/velmora/own.lvl", std::string("velmora level 1\n"));
    host::DataFolder data;
    data.path = tree.at("usr/share/velmora");
    // The player's own file wins over one of the same name in the data folder.
    EXPECT_EQ(host::inputFile(tree.at("mine"), data, "own.lvl"), tree.at("mine/own.lvl"));
    EXPECT_EQ(host::inputFile(tree.at("mine"), data, "maze.lvl"), tree.at("usr/share/velmora/maze.lvl"));
    // Nowhere: named from the start, for the reader's message.
    EXPECT_EQ(host::inputFile(tree.at("mine"), data, "none.lvl"), tree.at("mine/none.lvl"));
    // Without a data folder there is nothing to fall back on, so the path from the start is
    // returned although no such file is there.
    EXPECT_EQ(host::inputFile(tree.at("mine"), host::DataFolder{}, "maze.lvl"), tree.at("mine/maze.lvl"));
    // An absolute path comes back unchanged, whether or not the file exists.
    EXPECT_EQ(host::inputFile(tree.at("mine"), data, "/abs/maze.lvl"), "/abs/maze.lvl");
}

TEST(DataFolder, AbsoluteFromTheStart)
{
    EXPECT_EQ(host::absoluteFrom("/home/p", "walk.txt"), "/home/p/walk.txt");
    // The dots are resolved: ".." takes away "p" and "." disappears.
    EXPECT_EQ(host::absoluteFrom("/home/p", "../q/./walk.txt"), "/home/q/walk.txt");
    EXPECT_EQ(host::absoluteFrom("/home/p", "/tmp/walk.txt"), "/tmp/walk.txt");
    // An empty name stays empty and does not turn into the start folder.
    EXPECT_EQ(host::absoluteFrom("/home/p", ""), "");
}

TEST(PicturesFolder, OptionThenXdgThenHome)
{
    struct Case {
        const char* pictures;   // $XDG_PICTURES_DIR, nullptr unset
        const char* home;       // $HOME
        std::optional<std::string> named;
        const char* expected;
    };
    // A folder named by the option is used as it is, from the start folder if relative; one from
    // the environment gets "velmora" added, with no doubled slash after "/p/". If neither variable
    // holds an absolute path the answer is empty.
    const Case cases[] = {
        {"/p", "/h", std::string("shots"), "/start/shots"},
        {"/p", "/h", std::string("/abs"), "/abs"},
        {"/p/", "/h", std::nullopt, "/p/velmora"},
        {nullptr, "/h", std::nullopt, "/h/Pictures/velmora"},
        // A relative folder in either variable is not one to use.
        {"rel", "/h", std::nullopt, "/h/Pictures/velmora"},
        {nullptr, "rel", std::nullopt, ""},
        {nullptr, nullptr, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Both variables are set for every case, to nullptr where unset, so the tester's own
        // environment has no influence. They are put back at the end of each pass.
        const Env pictures("XDG_PICTURES_DIR", c.pictures);
        const Env home("HOME", c.home);
        EXPECT_EQ(host::picturesFolder(c.named, "/start"), c.expected)
            << (c.pictures ? c.pictures : "-") << " " << (c.home ? c.home : "-");
    }
}

TEST(PicturesFolder, MadeWithItsParentsAndRefusedWhenAFile)
{
    const kit::TempDir dir;
    std::string error;
    EXPECT_TRUE(host::makeFolder(dir.file("a/b/velmora"), error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/velmora")));
    // Asking again must succeed, as the folder will be there from the second use on.
    EXPECT_TRUE(host::makeFolder(dir.file("a/b/velmora"), error)) << "an existing folder is fine";
    dir.write("file", std::string("x"));
    // A plain file in the folder's place is an error, and the message must name the path.
    EXPECT_FALSE(host::makeFolder(dir.file("file"), error));
    EXPECT_NE(error.find(dir.file("file")), std::string::npos) << error;
}

}   // namespace
