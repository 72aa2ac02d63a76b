/*
 * Scopes that change something on disk or in the whole process for one test and put it back in
 * their destructors. The current folder and the size limit are process-wide, so nested scopes must
 * end in reverse order of their construction.
 */
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace kit {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp fills in the six X's in place; on failure path_ stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
    EXPECT_FALSE(path_.empty()) << "no temporary folder";
}

TempDir::~TempDir()
{
    if (!path_.empty() && !kept_) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string TempDir::file(const std::string& name) const
{
    return path_ + "/" + name;
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const
{
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file(name);
}

std::string TempDir::write(const std::string& name, const std::string& text) const
{
    return write(name, Bytes(text.begin(), text.end()));
}

InDirectory::InDirectory(const std::filesystem::path& dir) : home_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

InDirectory::~InDirectory()
{
    std::filesystem::current_path(home_);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered: the hard one stays, so the destructor can raise it back
    // without privileges.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
}

}   // namespace kit
