// The C run-time's standard streams as DOS handles: a stream of the C library whose writes go
// to dosWrite takes the place of stdout and stderr while the program runs.

#include <cstdint>
#include <cstdio>
#include <thread>

#include "platform/machine.h"
#include "platform/pc.h"

namespace platform {

#if defined(__GLIBC__)

namespace {

// The streams are the process's, but the machine is the program's thread's: what another
// thread writes (a window's own messages) goes to the host's stream alone, never into the
// machine from there.
struct HandleCookie {
    int handle = 1;
    std::thread::id program;
};
HandleCookie cookies[2];

ssize_t writeToHandle(void* cookie, const char* data, size_t size)
{
    const auto* c = static_cast<const HandleCookie*>(cookie);
    if (std::this_thread::get_id() == c->program) {
        dosWrite(c->handle, data, size);
    } else {
        Host::writeToStream(c->handle, data, size);
    }
    return static_cast<ssize_t>(size);
}

std::FILE* handleStream(int handle)
{
    HandleCookie& cookie = cookies[handle - 1];
    cookie.handle = handle;
    cookie.program = std::this_thread::get_id();
    cookie_io_functions_t functions{};
    functions.write = writeToHandle;
    std::FILE* stream = fopencookie(&cookie, "w", functions);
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
