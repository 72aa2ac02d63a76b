#pragma once
// Where the front ends run the program, and where the player's own files go. The program reads its
// data files from the current folder, as it did on the PC; a front end started anywhere else
// moves into the folder that holds them before the program starts.

#include <optional>
#include <string>
#include <vector>

namespace host {

// The file whose presence makes a folder a data folder: the texture list, which names the others.
inline constexpr const char* kDataMarker = "resource.dat";

struct DataFolder {
    std::string path;                    // absolute; empty when no folder holds the data files
    std::vector<std::string> lookedIn;   // every folder looked in, in order
    bool named = false;                  // --data gave the folder
};

// The folder of the data files. With --data (relative to start) that folder alone; otherwise start
// when it holds them, then the data folder of the build or of the installed tree beside the
// executable: exe's folder/../data when exe's folder/.. is a build folder (it holds
// CMakeCache.txt), exe's folder/fromBin (as installed, ../share/velmora) otherwise.
DataFolder findDataFolder(const std::optional<std::string>& named, const std::string& start,
                          const std::string& exe, const std::string& fromBin);

// The running program's own file (/proc/self/exe); empty when it cannot be read.
std::string executablePath();

// The current folder; empty when it cannot be known.
std::string currentFolder();

// path made absolute against base (unchanged when already absolute or empty).
std::string absoluteFrom(const std::string& base, const std::string& path);

// A file the player names for reading: path (relative to start) when it is there, else the data
// folder's file of that name when there is one (a level that comes with the data files), else
// path from start, for the reader to report. Absolute either way.
std::string inputFile(const std::string& start, const DataFolder& data, const std::string& path);

// What a front end says when a run failed: the folder the data files were read from (or that
// none held them), the folders looked in, and --data. program names the front end.
std::string dataFolderNote(const DataFolder& folder, const std::string& program);

// Where the player's pictures and videos go: named (relative to start) when given, else
// $XDG_PICTURES_DIR/velmora, else $HOME/Pictures/velmora; empty when none of them can be known.
// The folder is not made here: the first file written there makes it.
std::string picturesFolder(const std::optional<std::string>& named, const std::string& start);

// Makes folder and its parents when missing; false with the reason.
bool makeFolder(const std::string& folder, std::string& error);

}   // namespace host
