#pragma once
// The house rules of CONTRIBUTING.md as checks over the source tree and the built libraries:
// includes that only go down the floors, no `extern` outside a header, every global defined
// beside the header that declares it and put back by resetProgramState(), and the format.
// Each check returns its findings, one line each, empty when the rule holds.

#include <filesystem>
#include <string>
#include <vector>

namespace house {

// What a folder is to the build: the emulated PC, the program on it, a library beside the
// program for the front ends and the generator, a front end that connects the PC to this
// computer, the data generator, or the tests and benchmarks.
enum class Role { Machine, Program, Library, FrontEnd, Generator, Check };

// One row of the floor table. A file includes headers of its own folder and of folders on its
// floor or below; a room is a folder that only its own files and higher floors include, not
// the other folders of its floor.
struct Floor {
    const char* folder;
    int level;
    Role role;
    bool room;
};

const std::vector<Floor>& floorTable();

// The row of the deepest table folder that holds the path (relative to the source root, with
// forward slashes), or null.
const Floor* floorOf(const std::string& relativePath);

// Every C++ source and header under root (relative paths, sorted), leaving out build folders,
// hidden folders and node modules.
std::vector<std::string> cppFiles(const std::filesystem::path& root);

// Quoted includes that climb a floor, enter another room, or name no file of the tree; and
// files in a folder the table does not know.
std::vector<std::string> includeFindings(const std::filesystem::path& root);

// An `extern` declaration in a file that is not a header (extern "C" linkage is not one).
std::vector<std::string> externsOutsideHeaders(const std::filesystem::path& root);

// Files clang-format (the root's .clang-format) would change; the program's name is given.
std::vector<std::string> unformattedFiles(const std::filesystem::path& root, const std::string& clangFormat);

// A global of a built library: its demangled name, the object file that defines it, the
// section it is in and the folder of the library (relative to the build folder).
struct Global {
    std::string name;
    std::string object;
    std::string section;
    std::string folder;
    bool external = false;
    bool writable = false;
};

// The library archives and program objects a list file names, one path a line.
std::vector<std::filesystem::path> builtFiles(const std::filesystem::path& listFile);

// Every data object the archives and objects define, read from their symbol tables with
// objdump; each global's folder is its file's, relative to binaryDir.
std::vector<Global> builtGlobals(const std::vector<std::filesystem::path>& files,
                                 const std::filesystem::path& binaryDir);

// The name without its qualifiers: "(anonymous namespace)::tile" is "tile".
std::string bareName(const std::string& name);

// Globals declared `extern` in a header but defined in another file than the header's own .cpp.
std::vector<std::string> globalsAwayFromTheirHeader(const std::filesystem::path& root,
                                                    const std::vector<Global>& globals);

// A global that the program may change and resetProgramState() does not put back.
struct Exemption {
    const char* name;   // demangled, as builtGlobals gives it
    const char* why;
};
const std::vector<Exemption>& resetExemptions();

// The writable globals of the program's folders that neither resetProgramState() (in
// app/reset.cpp) nor a function it calls names, and that are not exempt.
std::vector<std::string> globalsLeftOutOfReset(const std::filesystem::path& root,
                                               const std::vector<Global>& globals);

}   // namespace house
