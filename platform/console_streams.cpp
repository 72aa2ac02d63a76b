// The C run-time's standard streams as DOS handles: while the program runs, what it writes to
// stdout and stderr goes to dosWrite (through streams of glibc's own, or, under emscripten, at
// the system interface that the C library writes through).

#include <cstdint>
#include <cstdio>
#include <thread>

#if defined(__EMSCRIPTEN__)
#include <wasi/api.h>
#endif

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

#elif defined(__EMSCRIPTEN__)

// Emscripten's C library keeps its streams to itself, but every write of its stdio and of
// write() reaches the system interface's fd_write. The definition here takes the place of the
// library's import, so that the writes to 1 and 2 are DOS's while a ConsoleStreams lives; the
// import itself, under another name, gets everything else.
extern "C" __wasi_errno_t hostFdWrite(__wasi_fd_t fd, const __wasi_ciovec_t* iovs, size_t count,
                                      __wasi_size_t* written)
    __attribute__((import_module("wasi_snapshot_preview1"), import_name("fd_write")));

namespace {

bool consoleActive = false;
// dosWrite hands the bytes to the host's stream as well, with write(): that write is the host's.
bool inDosWrite = false;

}   // namespace

extern "C" __wasi_errno_t __wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t* iovs, size_t count,
                                          __wasi_size_t* written)
{
    if (!consoleActive || inDosWrite || (fd != 1 && fd != 2)) {
        return hostFdWrite(fd, iovs, count, written);
    }
    struct Nested {
        Nested() { inDosWrite = true; }
        ~Nested() { inDosWrite = false; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
    } nested;
    __wasi_size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (iovs[i].buf_len > 0) {
            dosWrite(static_cast<int>(fd), reinterpret_cast<const char*>(iovs[i].buf), iovs[i].buf_len);
            total += iovs[i].buf_len;
        }
    }
    *written = total;
    return __WASI_ERRNO_SUCCESS;
}

namespace {

// Standard output's buffer once the console ends: this library's setvbuf takes a new mode at any
// time, but never gives a stream back a buffer of its own.
char outBuffer[BUFSIZ];

}   // namespace

ConsoleStreams::ConsoleStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    // Unbuffered, as glibc's streams above: the screen keeps the order of the two.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    consoleActive = true;
}

ConsoleStreams::~ConsoleStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    consoleActive = false;
    std::setvbuf(stdout, outBuffer, _IOLBF, sizeof outBuffer);
}

#else

ConsoleStreams::ConsoleStreams() = default;
ConsoleStreams::~ConsoleStreams() = default;

#endif

}   // namespace platform
