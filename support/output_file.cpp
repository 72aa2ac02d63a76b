#include "support/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What stands at a name that is not a regular file, for the message.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Empty when nothing or a regular file stands at path; otherwise the refusal.
std::string refusal(const std::string& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return {};
    }
    return std::string("is ") + kindOf(status.st_mode) + ", not a regular file; it is left as it is";
}

std::string cannotWrite(int error)
{
    return std::string("cannot be written: ") + std::strerror(error);
}

constexpr int kNameTries = 100;

}   // namespace

OutputFile::~OutputFile()
{
    if (published_) {
        std::string ignored;
        finish(ignored);
    } else {
        abandon();
    }
}

bool OutputFile::open(const std::string& path, std::string& error)
{
    abandon();
    path_ = path;
    errorNumber_ = 0;
    published_ = false;
    if (const std::string refused = refusal(path); !refused.empty()) {
        error = refused;
        return false;
    }
    // O_EXCL with O_CREAT never follows a link at the name, and O_NOFOLLOW says so twice; a name
    // that is taken (a leftover of a stopped run, or a link planted there) is passed over.
    int fd = -1;
    for (int n = 0; n < kNameTries && fd < 0; ++n) {
        temporary_ =
            path + ".part" + (n == 0 ? "" : "-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        errorNumber_ = errno;
        error = cannotWrite(errno);
        temporary_.clear();
        return false;
    }
    // A file replaced keeps its permissions.
    struct stat status { };
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        ::fchmod(fd, status.st_mode & 07777);
    }
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        error = cannotWrite(errno);
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    return true;
}

void OutputFile::write(std::string_view bytes)
{
    if (stream_ != nullptr && !bytes.empty()) {
        check(std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size());
    }
}

void OutputFile::check(bool written)
{
    if (!written && errorNumber_ == 0) {
        errorNumber_ = errno != 0 ? errno : EIO;
    }
}

// Flushes to the disk and closes, so that a full disk is learnt here and not after the rename.
bool OutputFile::close()
{
    if (stream_ == nullptr) {
        return errorNumber_ == 0;
    }
    check(std::fflush(stream_) == 0);
    if (errorNumber_ == 0 && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL && errno != EROFS) {
        check(false);
    }
    check(std::fclose(stream_) == 0);
    stream_ = nullptr;
    return errorNumber_ == 0;
}

bool OutputFile::takeName(Replace replace, std::string& error)
{
    if (const std::string refused = refusal(path_); !refused.empty()) {
        error = refused;
        return false;
    }
    if (replace == Replace::Yes) {
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            error = cannotWrite(errno);
            return false;
        }
        return true;
    }
    // A second name for the file, which the system refuses where the name is taken.
    if (::link(temporary_.c_str(), path_.c_str()) == 0) {
        ::unlink(temporary_.c_str());
        return true;
    }
    const int linkError = errno;
    if (linkError == EEXIST) {
        error = std::strerror(EEXIST);
        errorNumber_ = EEXIST;
        return false;
    }
    // A file system without hard links: the check just made, then the rename.
    struct stat status { };
    if ((linkError == EPERM || linkError == ENOTSUP || linkError == EOPNOTSUPP) &&
        ::lstat(path_.c_str(), &status) != 0 && errno == ENOENT) {
        if (::rename(temporary_.c_str(), path_.c_str()) == 0) {
            return true;
        }
        error = cannotWrite(errno);
        return false;
    }
    error = cannotWrite(linkError);
    return false;
}

// The written file takes the target's name; on any failure it is removed.
bool OutputFile::giveName(bool written, Replace replace, std::string& error)
{
    if (!written) {
        error = cannotWrite(errorNumber_);
        abandon();
        return false;
    }
    if (!takeName(replace, error)) {
        abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

bool OutputFile::commit(Replace replace, std::string& error)
{
    if (temporary_.empty()) {
        error = cannotWrite(EBADF);
        return false;
    }
    return giveName(close(), replace, error);
}

bool OutputFile::publish(Replace replace, std::string& error)
{
    if (stream_ == nullptr) {
        error = cannotWrite(EBADF);
        return false;
    }
    check(std::fflush(stream_) == 0);
    if (!giveName(!failed(), replace, error)) {
        return false;
    }
    published_ = true;
    return true;
}

bool OutputFile::finish(std::string& error)
{
    published_ = false;
    if (!close()) {
        error = cannotWrite(errorNumber_);
        return false;
    }
    return true;
}

void OutputFile::abandon()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty() && !published_) {
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
}

bool writeWholeFile(const std::string& path, std::string_view bytes, OutputFile::Replace replace,
                    std::string& error)
{
    OutputFile file;
    if (!file.open(path, error)) {
        return false;
    }
    file.write(bytes);
    return file.commit(replace, error);
}
