#pragma once
// Files for one test: a temporary folder of its own, removed afterwards, and a scope that runs
// the program in a folder (it reads its files from the current one).

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kit {

using Bytes = std::vector<uint8_t>;

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Leaves the folder in place, for a failed test's output to be looked at.
    void keep() { kept_ = true; }
    std::string file(const std::string& name) const;
    // Writes the file and returns its path.
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
    bool kept_ = false;
};

// The current folder is dir while this lives.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path home_;
};

// A limit on the size of the files this process writes, while this lives: it stands in for a full
// disk. A write past it fails with EFBIG ("File too large") rather than raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

}   // namespace kit
