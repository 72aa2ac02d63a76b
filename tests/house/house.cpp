/*
 * Checks a source tree and its built libraries against rules of layering and ownership, collecting
 * findings as text instead of stopping at the first. The source checks walk the sorted paths from
 * cppFiles, place them with floorOf, and use codeOnly where words in comments or strings would
 * mislead. The symbol checks work on the Global records that builtGlobals reads through objdump
 * from the paths builtFiles gives, so those two run before them. They compare the records by name
 * with the headers' extern declarations, or with the code reachable from resetProgramState.
 */
#include "tests/house/house.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace house {

namespace {

// The floors, top to bottom. A file may include its own folder and any folder on its floor or
// below, except a room of its floor: the front ends' rooms do not include one another, the
// generator is included by none of the program's folders, the tests and benchmarks by neither.
// clang-format off
const std::vector<Floor> kFloors = {
    // folder         level  role              room
    {"tests",         9,     Role::Check,      true},
    {"bench",         9,     Role::Check,      true},
    {"host/window",   8,     Role::FrontEnd,   true},
    {"host/replay",   8,     Role::FrontEnd,   true},
    {"host/web",      8,     Role::FrontEnd,   true},
    {"host/video",    7,     Role::FrontEnd,   false},
    {"host/shared",   6,     Role::FrontEnd,   false},
    {"app",           5,     Role::Program,    false},
    {"raycast",       4,     Role::Program,    false},
    {"render",        3,     Role::Program,    false},
    {"world",         2,     Role::Program,    false},
    {"resources",     2,     Role::Program,    false},
    {"input",         2,     Role::Program,    false},
    {"tools",         2,     Role::Generator,  true},
    {"packaging",     2,     Role::Generator,  true},   // the manual pages' maker, a build tool
    {"display",       1,     Role::Program,    false},
    {"support",       1,     Role::Program,    false},
    {"png",           1,     Role::Library,    false},
    {"platform",      0,     Role::Machine,    false},
};
// clang-format on

// Globals that resetProgramState() leaves as they are, and why that is right.
const std::vector<Exemption> kExemptions = {
    // The interrupt hooks belong to the start-up and exit routines that set them (app/reset.h).
    {"previousKeyboardHandler", "the keyboard hook, set and taken back by the start-up and exit routines"},
    {"Keyboard::instances", "the keyboard hook's object, set and taken back with the hook"},
    {"Mouse::instances", "the mouse hook's object, set and taken back with the hook"},
    {"(anonymous namespace)::instance", "the keyboard hook's handler object, made once with the hook"},
    {"(anonymous namespace)::savedDivideHandler",
     "the divide trap's saved vector, set and taken back with the trap"},
    // Worked out once at static initialisation from what never changes.
    {"(anonymous namespace)::tables", "the sine and cosine tables, computed once at static initialisation"},
    {"(anonymous namespace)::startUp",
     "the kernel chosen from the processor and the environment, once at static initialisation"},
    // Scratch that every use writes before it reads.
    {"(anonymous namespace)::tile", "the frame's tile, every column written before the page reads it"},
    {"(anonymous namespace)::glyphPlaneMasks",
     "the font's glyph masks, remade from the font whenever it is loaded"},
    {"idText(unsigned int)::text", "the text of one chunk id, written on every call that returns it"},
};

bool isHeader(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp";
}

bool isCpp(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".cc" || ext == ".h" || ext == ".hpp" || ext == ".inc";
}

// A file that cannot be opened gives the same empty string as an empty file, so callers get no
// sign of the error.
std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with comments and the insides of string and character literals blanked, line breaks
// kept, so that what is left is code at the same line numbers.
std::string codeOnly(const std::string& text)
{
    // Characters are only overwritten, never added or removed, so an offset into the result is
    // also the same offset in the text.
    std::string out = text;
    enum class In { Code, Line, Block, String, Char } in = In::Code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (in) {
        case In::Code:
            if (c == '/' && next == '/') {
                in = In::Line;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                in = In::Block;
                out[i] = ' ';
            } else if (c == '"') {
                in = In::String;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
                in = In::Char;   // (a quote after a digit is a digit separator)
            }
            break;
        case In::Line:
            if (c == '\n') {
                in = In::Code;
            } else {
                out[i] = ' ';
            }
            break;
        case In::Block:
            if (c == '*' && next == '/') {
                // Both characters go at once and the index steps over the slash, which would
                // otherwise be read as code and could open a new comment.
                out[i] = ' ';
                out[i + 1] = ' ';
                ++i;
                in = In::Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case In::String:
        case In::Char:
            // An escape is taken as a pair, so an escaped quote does not end the literal. A line
            // break after the backslash stays to keep the line count, and the bounds test covers a
            // text that ends in a backslash.
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && next != '\n') {
                    out[i + 1] = ' ';
                }
                ++i;
            } else if ((in == In::String && c == '"') || (in == In::Char && c == '\'')) {
                in = In::Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

int lineAt(const std::string& text, size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

std::string relativeTo(const fs::path& p, const fs::path& root)
{
    // Works on the spelling alone, without looking at the disk. Normalising folds
    // world/../app/main.h to app/main.h, and the forward slashes are what floorOf compares.
    return p.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

bool skippedFolder(const fs::path& dir, const fs::path& root)
{
    const std::string name = dir.filename().string();
    if (name.empty() || name[0] == '.' || name == "node_modules") {
        return true;
    }
    // By name, only a build folder directly under the root is left out; deeper ones are recognised
    // by their CMake cache.
    if (dir.parent_path() == root && name == "build") {
        return true;
    }
    return fs::exists(dir / "CMakeCache.txt");
}

// Runs a command and returns what it writes on standard output, with its exit status.
std::string commandOutput(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    // This is a wait status, not the bare exit code: on Linux an exit code of 1 arrives as 256.
    // Callers test it against zero.
    status = ::pclose(pipe);
    return out;
}

std::string quoted(const std::string& s)
{
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// The names an `extern` declaration statement declares (without the word extern): none for a
// function.
std::vector<std::string> declaredNames(std::string statement)
{
    // void (*observer)(int) gives observer, and const int (&table)[4] gives table. This comes
    // first because the next test would see a word followed by a bracket in both and take them for
    // functions.
    static const std::regex pointerOrReference(R"(\(\s*[*&]\s*(\w+)\s*\))");
    std::smatch m;
    if (std::regex_search(statement, m, pointerOrReference)) {
        return {m[1]};
    }
    if (std::regex_search(statement, std::regex(R"(\w\s*\()"))) {
        return {};   // a function
    }
    // With array bounds and initialisers gone, the name is the last word of each piece between
    // commas: int a[4], *b = p yields a and b.
    statement = std::regex_replace(statement, std::regex(R"(\[[^\]]*\]|=[^,]*|\{[^}]*\})"), "");
    std::vector<std::string> names;
    std::stringstream pieces(statement);
    std::string piece;
    static const std::regex lastWord(R"((\w+)\s*$)");
    while (std::getline(pieces, piece, ',')) {
        if (std::regex_search(piece, m, lastWord)) {
            names.push_back(m[1]);
        }
    }
    return names;
}

// The body of each function defined in the text, by name, braces included.
std::map<std::string, std::vector<std::string>> functionBodies(const std::string& code)
{
    std::map<std::string, std::vector<std::string>> bodies;
    // A head is a word, a parameter list with at most one further level of brackets inside, an
    // optional const and noexcept, and an opening brace. Statements such as if and for have the
    // same shape, hence the keywords skipped below.
    static const std::regex head(R"(\b(\w+)\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*(const\s*)?(noexcept\s*)?\{)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), head); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (name == "if" || name == "for" || name == "while" || name == "switch" || name == "catch") {
            continue;
        }
        // The match ends with the opening brace, so counting starts there and the body ends where
        // the depth returns to zero. Braces in strings or comments would upset the count, so the
        // code must have been through codeOnly.
        size_t open = static_cast<size_t>(it->position(0) + it->length(0)) - 1;
        int depth = 0;
        size_t end = open;
        for (; end < code.size(); ++end) {
            if (code[end] == '{') {
                ++depth;
            } else if (code[end] == '}' && --depth == 0) {
                break;
            }
        }
        bodies[name].push_back(code.substr(open, end - open + 1));
    }
    return bodies;
}

std::set<std::string> words(const std::string& code)
{
    std::set<std::string> found;
    // Keywords, types and locals are taken too, so a global counts as named however the code uses
    // it.
    static const std::regex word(R"([A-Za-z_]\w*)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), word); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// The functions the code calls by their bare name: not members, nothing qualified (std::fill).
std::set<std::string> calls(const std::string& code)
{
    std::set<std::string> found;
    // The character before the name may not be a word character, colon, dot or >, which rules out
    // std::fill( and p->close(. An if ( still matches, but the caller drops names it has no body
    // for.
    static const std::regex call(R"((^|[^\w:.>])(\w+)\s*\()");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        found.insert((*it)[2]);
    }
    return found;
}

bool writableSection(const std::string& section)
{
    // Tested first, because this name also starts with .data, yet the section is read-only once
    // its addresses are filled in.
    if (section.rfind(".data.rel.ro", 0) == 0) {
        return false;
    }
    for (const char* prefix : {".bss", ".data", ".tbss", ".tdata"}) {
        if (section.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

}   // namespace

const std::vector<Floor>& floorTable()
{
    return kFloors;
}

const std::vector<Exemption>& resetExemptions()
{
    return kExemptions;
}

const Floor* floorOf(const std::string& relativePath)
{
    const Floor* best = nullptr;
    size_t bestLength = 0;
    for (const Floor& f : kFloors) {
        const std::string folder = f.folder;
        // A slash must follow the folder's name, so raycast/rays.h is in raycast but raycastle/x.h
        // is not. The size test keeps the index in range and means a bare folder name has no
        // floor.
        const bool inside = relativePath.size() > folder.size() &&
                            relativePath.compare(0, folder.size(), folder) == 0 &&
                            relativePath[folder.size()] == '/';
        if (inside && folder.size() > bestLength) {
            best = &f;
            bestLength = folder.size();
        }
    }
    // The result points into the constant table, so equal pointers mean the same folder;
    // includeFindings relies on this.
    return best;
}

std::vector<std::string> cppFiles(const fs::path& root)
{
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && skippedFolder(it->path(), root)) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file() && isCpp(it->path())) {
            files.push_back(relativeTo(it->path(), root));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> includeFindings(const fs::path& root)
{
    std::vector<std::string> findings;
    static const std::regex include(R"re(^[ \t]*#[ \t]*include[ \t]*"([^"]+)")re");
    for (const std::string& file : cppFiles(root)) {
        const Floor* from = floorOf(file);
        if (from == nullptr) {
            findings.push_back(file + ": in a folder the floor table does not know");
            continue;
        }
        // The raw text is searched, because codeOnly would blank the path between the quotes.
        const std::string text = readText(root / file);
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) {
                continue;
            }
            const std::string where = file + ":" + std::to_string(number) + ": ";
            const std::string named = m[1];
            // As the compiler looks: beside the including file first, then from the root.
            std::string target;
            const fs::path beside = (root / file).parent_path() / named;
            if (fs::exists(beside)) {
                target = relativeTo(beside, root);
            } else if (fs::exists(root / named)) {
                target = relativeTo(root / named, root);
            } else {
                findings.push_back(where + "includes \"" + named + "\", which is no file of the tree");
                continue;
            }
            const Floor* to = floorOf(target);
            if (to == nullptr) {
                findings.push_back(where + "includes " + target +
                                   ", in a folder the floor table does not know");
            } else if (to == from) {
                // This has to come before the room test, or a room's files could not include one
                // another.
                continue;
            } else if (to->level > from->level) {
                findings.push_back(where + "includes " + target + ": " + to->folder + " (floor " +
                                   std::to_string(to->level) + ") is above " + from->folder + " (floor " +
                                   std::to_string(from->level) + ")");
            } else if (to->level == from->level && to->room) {
                // Only the included folder's mark counts: world including tools, both on floor 2,
                // is reported, but tools including world is not.
                findings.push_back(where + "includes " + target + ": " + to->folder +
                                   " is a room of its own on " + from->folder + "'s floor");
            }
        }
    }
    return findings;
}

std::vector<std::string> externsOutsideHeaders(const fs::path& root)
{
    std::vector<std::string> findings;
    static const std::regex linkage(R"re(\bextern\s*"C(\+\+)?")re");
    static const std::regex externWord(R"(\bextern\b)");
    for (const std::string& file : cppFiles(root)) {
        if (isHeader(file)) {
            continue;
        }
        // The linkage goes before codeOnly runs, which would blank the C and leave an extern that
        // the next pattern takes for a declaration. Only line numbers are reported, so a shift of
        // columns does not matter.
        const std::string code = codeOnly(std::regex_replace(readText(root / file), linkage, "          "));
        for (auto it = std::sregex_iterator(code.begin(), code.end(), externWord);
             it != std::sregex_iterator(); ++it) {
            findings.push_back(file + ":" +
                               std::to_string(lineAt(code, static_cast<size_t>(it->position(0)))) +
                               ": extern outside a header: declare the global in the header of the file that "
                               "defines it and include that");
        }
    }
    return findings;
}

std::vector<std::string> unformattedFiles(const fs::path& root, const std::string& clangFormat)
{
    // Running from the root makes the relative paths valid and has them printed back in the same
    // form. The dry run changes no file, and --Werror turns a misformatted one into a failing
    // status.
    std::string command =
        "cd " + quoted(root.string()) + " && " + clangFormat + " --dry-run --Werror --style=file";
    const std::vector<std::string> files = cppFiles(root);
    for (const std::string& file : files) {
        command += " " + quoted(file);
    }
    command += " 2>&1";
    int status = 0;
    const std::string out = commandOutput(command, status);
    std::set<std::string> unformatted;
    static const std::regex complaint(R"(^(.+):\d+:\d+: (error|warning): code should be clang-formatted)");
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, complaint)) {
            unformatted.insert(m[1]);
        }
    }
    std::vector<std::string> findings(unformatted.begin(), unformatted.end());
    // A failing status without a single complaint means the command itself went wrong, for
    // instance because the program is missing. Reporting it keeps that from passing as a formatted
    // tree.
    if (status != 0 && findings.empty()) {
        findings.push_back(clangFormat + " failed (status " + std::to_string(status) + "): " + out);
    }
    return findings;
}

std::vector<fs::path> builtFiles(const fs::path& listFile)
{
    std::vector<fs::path> libraries;
    std::istringstream lines(readText(listFile));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            libraries.emplace_back(line);
        }
    }
    return libraries;
}

std::vector<Global> builtGlobals(const std::vector<fs::path>& files, const fs::path& binaryDir)
{
    std::vector<Global> globals;
    for (const fs::path& library : files) {
        const std::string folder = relativeTo(library.parent_path(), binaryDir);
        int status = 0;
        const std::string out = commandOutput("objdump -t -C " + quoted(library.string()) + " 2>&1", status);
        if (status != 0) {
            // A failure becomes an entry of its own instead of being dropped; its name starts with
            // "objdump failed", so that callers can recognise it.
            globals.push_back(
                {"objdump failed on " + library.string() + ": " + out, "", "", folder, true, true});
            continue;
        }
        // "0000000000000000 g     O .bss\t0000000000000004 floorLimit"
        static const std::regex objectFile(R"(^(\S+\.o):\s+file format)");
        // The groups are seven flag characters, the section and the name. In the sample line the
        // flags are g, five spaces and O, the section is .bss and the name is floorLimit. The name
        // runs to the end of the line, since demangled names may hold spaces.
        static const std::regex symbol(R"(^[0-9a-f]+ (.{7}) (\S+)\t[0-9a-f]+ +(.+)$)");
        std::istringstream lines(out);
        std::string line;
        std::string object;
        while (std::getline(lines, line)) {
            std::smatch m;
            // objdump prints this heading before the symbols it belongs to, so the object stays
            // set until the next heading.
            if (std::regex_search(line, m, objectFile)) {
                object = fs::path(m[1].str()).filename().string();   // an archive's member, or the object
                continue;
            }
            if (!std::regex_match(line, m, symbol)) {
                continue;
            }
            const std::string flags = m[1];
            const std::string symbolName = m[3];
            // Objects only; the compiler's and the sanitizers' own start with a dot or an underscore.
            if (flags[6] != 'O' || symbolName.empty() || symbolName[0] == '.' || symbolName[0] == '_' ||
                symbolName.find("guard variable") != std::string::npos ||
                symbolName.rfind("DW.ref", 0) == 0) {
                continue;
            }
            // The first flag is l for a symbol local to its object; anything else counts as
            // external.
            globals.push_back({symbolName, object, m[2], folder, flags[0] != 'l', writableSection(m[2])});
        }
    }
    return globals;
}

std::string bareName(const std::string& name)
{
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '(' || name[i] == '<') {
            ++depth;
        } else if (name[i] == ')' || name[i] == '>') {
            --depth;
        } else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            // Only a :: outside all brackets moves the start, and the last one wins. In
            // idText(unsigned int)::text the depth goes to 1 and back to 0, so the name starts
            // after the closing bracket's ::.
            start = i + 2;
        }
    }
    return name.substr(start);
}

std::vector<std::string> globalsAwayFromTheirHeader(const fs::path& root, const std::vector<Global>& globals)
{
    // Where each library global is defined, by its bare name.
    std::map<std::string, std::vector<std::string>> definedIn;
    for (const Global& g : globals) {
        // An extern in a header cannot reach a file's own globals, so one that shares the name
        // must not count as the definition.
        if (g.external) {
            definedIn[bareName(g.name)].push_back(g.object);
        }
    }
    std::vector<std::string> findings;
    // The statement may not contain a quote, which leaves out extern "C"; codeOnly keeps the
    // quotes in place.
    static const std::regex externStatement(R"(\bextern\s+([^;"]*);)");
    for (const std::string& file : cppFiles(root)) {
        if (!isHeader(file)) {
            continue;
        }
        const std::string code = codeOnly(readText(root / file));
        // For render/column.h this is column.cpp.o. Only file names are compared, not folders.
        const std::string own = fs::path(file).stem().string() + ".cpp.o";
        for (auto it = std::sregex_iterator(code.begin(), code.end(), externStatement);
             it != std::sregex_iterator(); ++it) {
            for (const std::string& name : declaredNames((*it)[1])) {
                const auto defined = definedIn.find(name);
                if (defined == definedIn.end()) {
                    continue;   // a header of a program that is no library (tests, tools' main)
                }
                for (const std::string& object : defined->second) {
                    if (object != own) {
                        findings.push_back(
                            file + ":" + std::to_string(lineAt(code, static_cast<size_t>(it->position(0)))) +
                            ": " + name + " is defined in " + object + ", not beside its header in " + own);
                    }
                }
            }
        }
    }
    return findings;
}

std::vector<std::string> globalsLeftOutOfReset(const fs::path& root, const std::vector<Global>& globals)
{
    // Every function defined in the program's folders, by name.
    std::map<std::string, std::vector<std::string>> bodies;
    for (const std::string& file : cppFiles(root)) {
        const Floor* floor = floorOf(file);
        if (floor == nullptr || floor->role != Role::Program || isHeader(file)) {
            continue;
        }
        for (auto& [name, found] : functionBodies(codeOnly(readText(root / file)))) {
            bodies[name].insert(bodies[name].end(), found.begin(), found.end());
        }
    }
    // The names resetProgramState() and the functions it calls (and they call) name.
    std::vector<std::string> findings;
    // Without a starting point the walk would reach nothing and report every global not exempt, so
    // this one finding replaces them.
    if (bodies.find("resetProgramState") == bodies.end()) {
        findings.push_back("app/reset.cpp: no definition of resetProgramState() found");
        return findings;
    }
    std::set<std::string> named;
    std::set<std::string> visited;
    std::vector<std::string> pending = {"resetProgramState"};
    while (!pending.empty()) {
        const std::string function = pending.back();
        pending.pop_back();
        // A function already handled is skipped, which ends the walk when functions call
        // themselves or each other.
        if (!visited.insert(function).second) {
            continue;
        }
        // If the reset sets speed and calls releaseSky, which clears skyBase, both speed and
        // skyBase end up in named.
        for (const std::string& body : bodies[function]) {
            const std::set<std::string> found = words(body);
            named.insert(found.begin(), found.end());
            for (const std::string& callee : calls(body)) {
                if (bodies.count(callee) != 0) {
                    pending.push_back(callee);
                }
            }
        }
    }
    std::set<std::string> exempt;
    for (const Exemption& e : kExemptions) {
        exempt.insert(e.name);
    }
    for (const Global& g : globals) {
        // floorOf needs a path below the folder; with the slash, raycast/ counts as inside
        // raycast.
        const Floor* floor = floorOf(g.folder + "/");
        if (floor == nullptr || floor->role != Role::Program || !g.writable) {
            continue;
        }
        // Code may write a global without its qualifiers, so the reset is searched for the bare
        // name. Exemptions match the full demangled name: an entry for Mouse::instances does not
        // cover Keyboard::instances.
        if (named.count(bareName(g.name)) == 0 && exempt.count(g.name) == 0) {
            findings.push_back(g.name + " (" + g.folder + ", " + g.object + ", " + g.section +
                               "): resetProgramState() does not put it back");
        }
    }
    return findings;
}

}   // namespace house
