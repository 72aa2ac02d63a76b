// The C run-time's standard streams as DOS handles: a stream of the C library whose writes go
// to dosWrite takes the place of stdout and stderr while the program runs.

#include <cstdint>
#include <cstdio>

#include "platform/pc.h"

namespace platform {

#if defined(__GLIBC__)

namespace {

ssize_t writeToHandle(void* cookie, const char* data, size_t size)
{
    dosWrite(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), data, size);
    return static_cast<ssize_t>(size);
}

std::FILE* handleStream(intptr_t handle)
{
    cookie_io_functions_t functions{};
    functions.write = writeToHandle;
    std::FILE* stream = fopencookie(reinterpret_cast<void*>(handle), "w", functions);
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

}   // namespace

ConsoleStreams::ConsoleStreams() : savedOut_(stdout), savedErr_(stderr)
{
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = handleStream(1);
    err_ = handleStream(2);
    // Without a stream of our own the program writes to the host's streams alone.
    if (out_ != nullptr) {
        stdout = out_;
    }
    if (err_ != nullptr) {
        stderr = err_;
    }
}

ConsoleStreams::~ConsoleStreams()
{
    stdout = savedOut_;
    stderr = savedErr_;
    if (out_ != nullptr) {
        std::fclose(out_);
    }
    if (err_ != nullptr) {
        std::fclose(err_);
    }
}

#else

ConsoleStreams::ConsoleStreams() = default;
ConsoleStreams::~ConsoleStreams() = default;

#endif

}   // namespace platform
