/*
 * Runs the house checks in two ways: on the real source root and build, where no findings are
 * expected, and on small trees written to a temporary folder, where known violations must come
 * back and the allowed cases beside them must not. The tests on the real build read its symbol
 * tables through the local builtGlobals, while those on small trees pass made-up Global records
 * where a check needs them. Most expectations print the findings through joined, so that a failure
 * shows what to change.
 */
#include "tests/house/house.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = VELMORA_SOURCE_DIR;
const fs::path kBuild = VELMORA_BINARY_DIR;

// The globals of this build's libraries and programs, as the build lists them.
std::vector<house::Global> builtGlobals()
{
    // An unreadable list file gives an empty vector here, not a failure, so a test that expects no
    // findings has to check for that first.
    return house::builtGlobals(house::builtFiles(VELMORA_BUILT_FILES), kBuild);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += "  " + line + "\n";
    }
    return text;
}

// A small tree of files under a temporary folder.
struct Tree {
    kit::TempDir dir;
    void add(const std::string& name, const std::string& text) const
    {
        const fs::path path = fs::path(dir.path()) / name;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is written out
        // before a check reads the file.
        std::ofstream(path) << text;
    }
    fs::path root() const { return dir.path(); }
};

// --- The repository as it stands.

TEST(House, IncludesRunDownTheFloors)
{
    const auto findings = house::includeFindings(kRoot);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

TEST(House, NoExternOutsideAHeader)
{
    const auto findings = house::externsOutsideHeaders(kRoot);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

TEST(House, EveryFileIsFormatted)
{
    const auto findings = house::unformattedFiles(kRoot, "clang-format-14");
    EXPECT_TRUE(findings.empty()) << "run clang-format-14 -i on:\n" << joined(findings);
}

TEST(House, GlobalsAreDefinedBesideTheirHeader)
{
    const auto globals = builtGlobals();
    // With no globals to compare, the check would find nothing and pass, so an empty list stops
    // the test here.
    ASSERT_FALSE(globals.empty()) << "no globals in the files " << VELMORA_BUILT_FILES << " lists";
    const auto findings = house::globalsAwayFromTheirHeader(kRoot, globals);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

TEST(House, ResetPutsBackEveryGlobal)
{
    const auto globals = builtGlobals();
    ASSERT_FALSE(globals.empty()) << "no globals in the files " << VELMORA_BUILT_FILES << " lists";
    const auto findings = house::globalsLeftOutOfReset(kRoot, globals);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

// An exemption that names no global any more is a stale line of the table.
TEST(House, EveryResetExemptionNamesAGlobal)
{
    const auto globals = builtGlobals();
    for (const house::Exemption& e : house::resetExemptions()) {
        // The full demangled name must match, as in the reset check, and the global must still be
        // writable: an entry for one that has become constant fails as well.
        const bool found = std::any_of(globals.begin(), globals.end(), [&](const house::Global& g) {
            return g.name == e.name && g.writable;
        });
        EXPECT_TRUE(found) << e.name << " is exempt from the reset but no writable global of the libraries";
    }
}

// The globals the checks work from are really there: a writable one, a constant one and one of
// a file's own; and the programs' own objects are read (the replay runner's main file).
TEST(House, GlobalsAreReadFromTheLibraries)
{
    const auto globals = builtGlobals();
    for (const house::Global& g : globals) {
        // rfind with position 0 gives 0 only for a name that starts with these words, which is how
        // builtGlobals records a file it could not read.
        EXPECT_NE(g.name.rfind("objdump failed", 0), 0u) << g.name;
    }
    auto find = [&](const std::string& name) {
        return std::find_if(globals.begin(), globals.end(),
                            [&](const house::Global& g) { return g.name == name; });
    };
    // The two flags are independent: walkers is external but in a section that is not writable,
    // while floorBlock is writable but local to its file.
    const struct {
        const char* name;
        const char* object;
        bool external;
        bool writable;
    } cases[] = {
        {"floorLimit", "column.cpp.o", true, true},
        {"walkers", "rays.cpp.o", true, false},
        {"(anonymous namespace)::floorBlock", "sky.cpp.o", false, true},
        {"worldGrid", "grid.cpp.o", true, true},
    };
    for (const auto& c : cases) {
        const auto g = find(c.name);
        // An assertion, because the lines below dereference the iterator.
        ASSERT_NE(g, globals.end()) << c.name;
        EXPECT_EQ(g->object, c.object) << c.name;
        EXPECT_EQ(g->external, c.external) << c.name;
        EXPECT_EQ(g->writable, c.writable) << c.name;
    }
    EXPECT_TRUE(std::any_of(globals.begin(), globals.end(),
                            [](const house::Global& g) { return g.object == "replay_main.cpp.o"; }));
}

// --- Each check on a small tree that breaks its rule.

TEST(House, FloorOfAPath)
{
    // In the null cases, host has no row of its own, so a file directly in it has no floor, and
    // webcam and raycastle merely begin like the name of a row.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"raycast/rays.h", "raycast"},
        {"tests/common/files.h", "tests"},
        {"platform/pc.h", "platform"},
        {"host/shared/clock.h", "host/shared"},
        {"host/web/web_main.cpp", "host/web"},
        {"host/webcam/x.h", nullptr},
        {"host/CMakeLists.txt", nullptr},
        {"raycastle/x.h", nullptr},
        {"README.md", nullptr},
    };
    for (const auto& c : cases) {
        const house::Floor* floor = house::floorOf(c.path);
        if (c.folder == nullptr) {
            EXPECT_EQ(floor, nullptr) << c.path;
        } else {
            ASSERT_NE(floor, nullptr) << c.path;
            EXPECT_STREQ(floor->folder, c.folder) << c.path;
        }
    }
}

TEST(House, IncludeFindingsOnATree)
{
    Tree tree;
    tree.add("platform/pc.h", "#pragma once\n");
    tree.add("support/check.h", "#pragma once\n#include \"platform/pc.h\"\n");   // down: fine
    tree.add("world/grid.h", "#pragma once\n#include \"input/keys.h\"\n");       // same floor: fine
    tree.add("input/keys.h", "#pragma once\n");
    tree.add("render/slice.h", "#pragma once\n#include \"raycast/rays.h\"\n");   // climbs
    // There is no rays_local.h at the root, so this include resolves only because the including
    // file's folder is tried.
    tree.add("raycast/rays.h", "#pragma once\n#include \"rays_local.h\"\n");     // beside it: fine
    tree.add("raycast/rays_local.h", "#pragma once\n");
    tree.add("world/player.cpp", "#include \"tools/palette.h\"\n");   // a room on its floor
    tree.add("tools/palette.h", "#pragma once\n");
    tree.add("app/main.cpp", "#include \"app/missing.h\"\n");
    tree.add("attic/old.cpp", "int x;\n");
    tree.add("host/shared/clock.h", "#pragma once\n#include \"host/web/page.h\"\n");   // climbs
    tree.add("host/web/page.h", "#pragma once\n#include \"host/shared/clock.h\"\n");   // fine
    // The first include goes down from floor 8 to floor 5. The second stays on floor 8 and enters
    // another room, so only that one is reported.
    tree.add("host/window/main.cpp", "#include \"app/main.h\"\n#include \"host/replay/run.h\"\n");
    tree.add("host/replay/run.h", "#pragma once\n");
    tree.add("app/main.h", "#pragma once\n");
    const auto findings = house::includeFindings(tree.root());
    // The exact count, together with each expected line being found below, means nothing else was
    // reported. The lines are looked up one by one because the findings come in the order of the
    // sorted file names, not in the order listed here.
    EXPECT_EQ(findings.size(), 6u) << joined(findings);
    const char* expected[] = {
        "app/main.cpp:1: includes \"app/missing.h\", which is no file of the tree",
        "attic/old.cpp: in a folder the floor table does not know",
        "render/slice.h:2: includes raycast/rays.h: raycast (floor 4) is above render (floor 3)",
        "world/player.cpp:1: includes tools/palette.h: tools is a room of its own on world's floor",
        "host/shared/clock.h:2: includes host/web/page.h: host/web (floor 8) is above host/shared (floor 6)",
        "host/window/main.cpp:2: includes host/replay/run.h: host/replay is a room of its own on "
        "host/window's "
        "floor",
    };
    for (const char* line : expected) {
        EXPECT_NE(std::find(findings.begin(), findings.end(), line), findings.end()) << line << "\n"
                                                                                     << joined(findings);
    }
}

TEST(House, ExternFindingsOnATree)
{
    Tree tree;
    tree.add("world/state.h", "#pragma once\nextern int quitRequested;\n");
    tree.add("world/state.cpp", "#include \"world/state.h\"\nint quitRequested = 0;\n");
    tree.add("world/player.cpp", "#include <cstdint>\n\nextern int16_t playerX;\n");
    tree.add("app/hooks.cpp", "extern \"C\" void hook(int);\nextern \"C\" {\nvoid other();\n}\n");
    tree.add("app/notes.cpp",
             "// extern is a word here\nconst char* text = \"extern int x;\";\n/* extern */\n");
    tree.add("app/both.cpp", "extern \"C\" int a;\n  extern const int b;\n");
    const auto findings = house::externsOutsideHeaders(tree.root());
    ASSERT_EQ(findings.size(), 2u) << joined(findings);
    EXPECT_EQ(findings[0].substr(0, findings[0].find(": extern")), "app/both.cpp:2");
    EXPECT_EQ(findings[1].substr(0, findings[1].find(": extern")), "world/player.cpp:3");
}

TEST(House, FormatFindingsOnATree)
{
    Tree tree;
    // The style file is copied because --style=file searches from each source file's folder
    // upwards, so the tree needs one at its own root.
    std::ifstream style(kRoot / ".clang-format");
    ASSERT_TRUE(style) << "no .clang-format in " << kRoot;
    std::stringstream text;
    text << style.rdbuf();
    tree.add(".clang-format", text.str());
    tree.add("world/tidy.cpp", "int add(int a, int b)\n{\n    return a + b;\n}\n");
    tree.add("world/untidy.cpp", "int add(int a,int b){return a+b;}\n");
    EXPECT_EQ(house::unformattedFiles(tree.root(), "clang-format-14"),
              std::vector<std::string>{"world/untidy.cpp"});
}

// The reset check reads the reset's code and what it calls: a global named there counts, one
// only a function it does not call names does not.
TEST(House, ResetFindingsOnATree)
{
    Tree tree;
    // The reset names speed itself and skyBase through releaseSky. Nothing it reaches calls
    // loadSky, so skyCount stays unnamed.
    tree.add("app/reset.cpp", "void resetProgramState()\n{\n    speed = 0;\n    releaseSky();\n}\n");
    tree.add("render/sky.cpp", "void releaseSky()\n{\n    skyBase = nullptr;\n}\nvoid loadSky()\n{\n"
                               "    skyCount = 1;\n}\n");
    // The last three must not be reported: modeTable is not writable, machineState is in a folder
    // with the Machine role, and tile is in the exemption table. cache is neither named nor
    // exempt.
    const std::vector<house::Global> globals = {
        {"speed", "player.cpp.o", ".bss", "world", true, true},
        {"skyBase", "sky.cpp.o", ".bss", "raycast", true, true},
        {"skyCount", "sky.cpp.o", ".bss", "raycast", true, true},
        {"(anonymous namespace)::cache", "sky.cpp.o", ".data", "raycast", false, true},
        {"modeTable", "modes.cpp.o", ".data.rel.ro", "display", true, false},
        {"machineState", "pc.cpp.o", ".bss", "platform", true, true},
        {"(anonymous namespace)::tile", "tile.cpp.o", ".bss", "raycast", false, true},
    };
    const auto findings = house::globalsLeftOutOfReset(tree.root(), globals);
    ASSERT_EQ(findings.size(), 2u) << joined(findings);
    // The findings keep the order of the globals. The second name holds a space itself, so it is
    // cut at the space and bracket that follow it.
    EXPECT_EQ(findings[0].substr(0, findings[0].find(' ')), "skyCount");
    EXPECT_EQ(findings[1].substr(0, findings[1].find(" (")), "(anonymous namespace)::cache");
}

TEST(House, HeaderFindingsOnATree)
{
    Tree tree;
    tree.add("render/column.h",
             "#pragma once\nextern int floorLimit, skyLimit;\nextern void (*observer)(int);\n"
             "extern const int (&table)[4];\nextern int count();\n");
    const std::vector<house::Global> globals = {
        {"floorLimit", "column.cpp.o", ".bss", "raycast", true, true},
        {"skyLimit", "floor.cpp.o", ".bss", "raycast", true, true},
        {"observer", "walk.cpp.o", ".bss", "raycast", true, true},
        {"table", "column.cpp.o", ".data", "raycast", true, false},
    };
    const auto findings = house::globalsAwayFromTheirHeader(tree.root(), globals);
    ASSERT_EQ(findings.size(), 2u) << joined(findings);
    EXPECT_EQ(findings[0],
              "render/column.h:2: skyLimit is defined in floor.cpp.o, not beside its header in column.cpp.o");
    EXPECT_EQ(findings[1],
              "render/column.h:3: observer is defined in walk.cpp.o, not beside its header in column.cpp.o");
}

TEST(House, BareNames)
{
    // The last case has :: inside the parameter list, which must not be taken for the end of the
    // qualifiers.
    const struct {
        const char* name;
        const char* bare;
    } cases[] = {
        {"floorLimit", "floorLimit"},
        {"(anonymous namespace)::tile", "tile"},
        {"Keyboard::instances", "instances"},
        {"idText(unsigned int)::text", "text"},
        {"host::(anonymous namespace)::kKeyNames", "kKeyNames"},
        {"f(std::vector<int, std::allocator<int> >)::x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(house::bareName(c.name), c.bare) << c.name;
    }
}

}   // namespace
