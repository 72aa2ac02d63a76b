// The data folder and the pictures folder of the front ends.

#include "host/shared/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// Only the marker file is tested. An error, such as a folder that cannot be read, counts as no
// data instead of throwing.
bool holdsData(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_regular_file(folder / kDataMarker, ec);
}

// Without "." and ".." parts, so that messages name the folder plainly; the links stay as they
// are, since a relocated tree may be reached through one.
std::string plain(const fs::path& p)
{
    std::string s = p.lexically_normal().string();
    // Normalising keeps a trailing slash, so "/srv/data/" loses it here, while the root "/" stays
    // whole.
    if (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

// An environment variable that names an absolute folder; a relative one is not one a program may
// use (as the XDG folders are defined).
std::optional<std::string> absoluteVariable(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] != '/') {
        return std::nullopt;
    }
    return std::string(v);
}

}   // namespace

// An empty path stays empty and does not become base, and an absolute one is returned as written.
// "../maps" from "/srv/game" gives "/srv/maps"; the result is absolute only if base is.
std::string absoluteFrom(const std::string& base, const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    return plain(fs::path(base) / path);
}

// A named folder is the sole candidate, so a wrong name is reported and not covered up by another
// folder. Otherwise start comes before the place derived from exe. The first folder with the
// marker wins; path stays empty if none has it, and lookedIn ends at the hit.
DataFolder findDataFolder(const std::optional<std::string>& named, const std::string& start,
                          const std::string& exe, const std::string& fromBin)
{
    DataFolder result;
    std::vector<std::string> candidates;
    if (named.has_value()) {
        result.named = true;
        candidates.push_back(absoluteFrom(start, *named));
    } else {
        candidates.push_back(plain(start));
        if (!exe.empty()) {
            const fs::path bin = fs::path(exe).parent_path();
            std::error_code ec;
            // A CMake cache one level above the binary marks a build tree: for /b/bin/app the
            // candidate is then /b/data, not fromBin.
            if (fs::is_regular_file(bin.parent_path() / "CMakeCache.txt", ec)) {
                candidates.push_back(plain(bin.parent_path() / "data"));
            } else {
                candidates.push_back(plain(bin / fromBin));
            }
        }
    }
    for (const std::string& folder : candidates) {
        result.lookedIn.push_back(folder);
        if (holdsData(folder)) {
            result.path = folder;
            break;
        }
    }
    return result;
}

// Empty where the link cannot be read, and findDataFolder then skips the candidates beside the
// binary.
std::string executablePath()
{
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string currentFolder()
{
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

// The start folder goes first, the data folder second. If neither has the file, the path from
// start is returned, so a later failure to open names the place the user meant.
std::string inputFile(const std::string& start, const DataFolder& data, const std::string& path)
{
    const std::string fromStart = absoluteFrom(start, path);
    std::error_code ec;
    if (path.empty() || path[0] == '/' || fs::exists(fromStart, ec) || data.path.empty()) {
        return fromStart;
    }
    const std::string fromData = absoluteFrom(data.path, path);
    return fs::exists(fromData, ec) ? fromData : fromStart;
}

std::string dataFolderNote(const DataFolder& folder, const std::string& program)
{
    std::string list;
    for (size_t i = 0; i < folder.lookedIn.size(); ++i) {
        // Joins the folders as "a, b and c".
        list += (i == 0 ? "" : i + 1 == folder.lookedIn.size() ? " and " : ", ") + folder.lookedIn[i];
    }
    if (folder.path.empty()) {
        return program + ": no data files (" + kDataMarker + ") in " + list +
               "; velmora-assets DIR writes them, " + program + " --data DIR names their folder\n";
    }
    return program + ": the data files are read from " + folder.path + " (looked in " + list + "); " +
           program + " --data DIR names another folder\n";
}

// An empty result means that no folder was named and neither variable holds an absolute path.
std::string picturesFolder(const std::optional<std::string>& named, const std::string& start)
{
    if (named.has_value()) {
        return absoluteFrom(start, *named);
    }
    if (const std::optional<std::string> pictures = absoluteVariable("XDG_PICTURES_DIR")) {
        return plain(fs::path(*pictures) / "velmora");
    }
    if (const std::optional<std::string> home = absoluteVariable("HOME")) {
        return plain(fs::path(*home) / "Pictures" / "velmora");
    }
    return "";
}

// Creates missing parents too, and a folder that already exists counts as success. error is
// written only when the result is false.
bool makeFolder(const std::string& folder, std::string& error)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": not a folder";
        return false;
    }
    return true;
}

}   // namespace host
