// The DOS side: the console key read, the default console byte source, delays and files.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/files.h"
#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

// Serves console bytes from a queue and reports -1, the end of input, once it is empty. reads
// counts the calls, including those that found nothing, so a test can tell whether the host was
// asked at all.
class FeedingHost : public VirtualHost {
public:
    int consoleByte() override
    {
        ++reads;
        if (bytes.empty()) {
            return -1;
        }
        // Goes through unsigned char so that a byte above 0x7F stays positive and is not mistaken
        // for the -1 above.
        const int byte = static_cast<unsigned char>(bytes.front());
        bytes.pop_front();
        return byte;
    }
    std::deque<char> bytes;
    int reads = 0;
};

class ConsoleKeyTest : public ::testing::Test {
protected:
    kit::TestMachine<FeedingHost> rig;
    FeedingHost& host = rig.host;
    Machine& machine = rig.machine;
};

// Interrupt handlers take no arguments, so what they record and where they chain to is kept at
// namespace scope. The tests clear seenCodes before use.
std::vector<uint8_t> seenCodes;
InterruptHandler biosHandler = nullptr;

// Replaces the BIOS handler altogether, so it has to acknowledge the key itself: bit 7 of port B
// for the keyboard, then the end of interrupt, without which the interrupt controller would hold
// back the next key.
void recordingHandler()
{
    seenCodes.push_back(inb(port::kKeyboardData));
    outb(port::kSystemControlB, static_cast<uint8_t>(inb(port::kSystemControlB) | 0x80));
    outb(port::kPicCommand, port::kNonSpecificEoi);
}

// Leaves the acknowledgement to the BIOS handler, which also puts the key in its buffer.
void chainingHandler()
{
    seenCodes.push_back(inb(port::kKeyboardData));
    biosHandler();
}

TEST_F(ConsoleKeyTest, KeysGoThroughTheKeyboardControllerToTheBios)
{
    host.bytes = {'3', 'x', '\r'};
    seenCodes.clear();
    // Saved before the vector is replaced, since chainingHandler calls through it.
    biosHandler = getVector(9);
    setVector(9, chainingHandler);
    EXPECT_EQ(consoleKey(), '3');
    EXPECT_EQ(seenCodes, (std::vector<uint8_t>{0x04, 0x84}));
    EXPECT_EQ(consoleKey(), 'x');
    EXPECT_EQ(consoleKey(), '\r');
    EXPECT_EQ(seenCodes.size(), 6u);
    EXPECT_TRUE(machine.biosKeyBuffer().empty());
}

TEST_F(ConsoleKeyTest, WithoutTheBiosTheByteItselfComesBack)
{
    host.bytes = {'7', 'A'};
    seenCodes.clear();
    setVector(9, recordingHandler);
    // With no BIOS handler in the chain nothing reaches the BIOS buffer, so consoleKey falls back
    // on the byte it read; the key has still gone through the controller, as 0x08 and 0x88 show.
    EXPECT_EQ(consoleKey(), '7');
    EXPECT_EQ(seenCodes, (std::vector<uint8_t>{0x08, 0x88}));
    EXPECT_EQ(consoleKey(), 'A');   // no unshifted key: not sent through the controller
    EXPECT_EQ(seenCodes.size(), 2u);
}

TEST_F(ConsoleKeyTest, KeysWaitingInTheBiosBufferComeFirst)
{
    machine.keyboardInput(0x05);   // '4'
    host.bytes = {'9'};
    EXPECT_EQ(consoleKey(), '4');
    // A key already in the buffer is returned without asking the host for a byte.
    EXPECT_EQ(host.reads, 0);
    EXPECT_EQ(consoleKey(), '9');
}

TEST_F(ConsoleKeyTest, ClosedInputEndsTheProgramWithStatusOne)
{
    const kit::Exit end = kit::catchExit([] { static_cast<void>(consoleKey()); });
    EXPECT_TRUE(end.ended) << "consoleKey returned on closed input";
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(end.abnormal);
    EXPECT_EQ(end.stderrText, "no key: standard input is closed\n");
}

TEST(DefaultConsoleByte, ReadsAPipeByteByByteAndReportsItsEnd)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "k", 1), 1);
    // With the last write end closed, the second read meets the end of the pipe instead of waiting
    // for more.
    close(fds[1]);
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
    close(fds[0]);
    VirtualHost host;
    const int first = host.consoleByte();
    const int second = host.consoleByte();
    // Put back before the checks, so that a failing one does not leave the test program reading
    // from the pipe.
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_EQ(first, 'k');
    EXPECT_EQ(second, -1);
}

// A window waits for the terminal's key and its own input in one: a readable wake descriptor
// ends the wait at once, without a byte and without reading it; standard input still comes first
// when both are there, and with neither the wait lasts its time.
TEST(StandardInputRead, AWakeDescriptorEndsTheWaitAndStandardInputStillComes)
{
    int in[2] = {-1, -1};
    int wake[2] = {-1, -1};
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(wake), 0);
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_GE(dup2(in[0], STDIN_FILENO), 0);
    close(in[0]);
    int quiet = 0;
    int woken = 0;
    int both = 0;
    int closed = 0;
    long quietMs = 0;
    {
        StandardInput input;
        const auto start = std::chrono::steady_clock::now();
        quiet = input.read(30, wake[0]);
        quietMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // This byte is left in the pipe, so the descriptor stays readable through the three reads
        // that follow.
        EXPECT_EQ(write(wake[1], "w", 1), 1);
        woken = input.read(60'000, wake[0]);
        EXPECT_EQ(write(in[1], "k", 1), 1);
        both = input.read(60'000, wake[0]);
        close(in[1]);
        // The end of standard input is reported too, even with the wake descriptor readable.
        closed = input.read(60'000, wake[0]);
    }
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    char left = 0;
    const ssize_t stillThere = read(wake[0], &left, 1);
    close(wake[0]);
    close(wake[1]);
    EXPECT_EQ(quiet, StandardInput::kNothing);
    EXPECT_GE(quietMs, 30);
    EXPECT_EQ(woken, StandardInput::kNothing);
    EXPECT_EQ(both, 'k');
    EXPECT_EQ(closed, StandardInput::kClosed);
    EXPECT_EQ(stillThere, 1) << "the wake descriptor was read";
}

// A host with a keyboard of its own: it waits a little on each console read, and on the
// keyCall'th delivers a key to the machine as a window would.
class KeyboardHost : public CountingHost {
public:
    // Each call moves the virtual clock on by 10 ms. Past 1000 calls it reports closed input,
    // which ends a wait that would otherwise go on for ever if neither source were taken.
    int consoleByte() override
    {
        ++reads;
        advanceNs(10'000'000);
        if (reads == keyCall) {
            machine->keyboardInput(makeCode);
            machine->keyboardInput(static_cast<uint8_t>(makeCode | 0x80));
        }
        if (reads == byteCall) {
            return byte;
        }
        return reads > 1000 ? kInputClosed : kNoByteYet;
    }
    Machine* machine = nullptr;
    int reads = 0;
    int keyCall = -1;
    uint8_t makeCode = 0;
    int byteCall = -1;
    int byte = 0;
};

TEST(ConsoleKeyFromTwoSources, TheFirstKeyOfEitherIsTakenAndTheScreenRunsMeanwhile)
{
    const struct {
        const char* what;
        int keyCall;
        int byteCall;
        int expected;
        int reads;
    } cases[] = {
        {"the host's keyboard first", 20, 40, '5', 20},
        {"the byte first", 40, 20, 'x', 20},
        {"a key on the first wait", 1, -1, '5', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::TestMachine<KeyboardHost> rig;
        KeyboardHost& host = rig.host;
        Machine& machine = rig.machine;
        host.machine = &machine;
        host.keyCall = c.keyCall;
        host.makeCode = 0x06;   // '5'
        host.byteCall = c.byteCall;
        host.byte = 'x';
        // The later source must stay unused: with the key due on call 20 and the byte on call 40,
        // the wait is over after 20 reads. The retrace bound leaves out one wait, so 20 reads ask
        // for at least 19 * 10 * 70 / 1000 = 13 retraces.
        EXPECT_EQ(consoleKey(), c.expected);
        EXPECT_EQ(host.reads, c.reads);
        // 10 ms a wait: the text screen's 70 Hz beam went on, retrace by retrace.
        EXPECT_GE(host.retraces, (c.reads - 1) * 10 * 70 / 1000);
    }
}

// Records what the machine gives the host's streams.
class StreamHost : public CountingHost {
public:
    void consoleOutput(int handle, const char* data, size_t size) override
    {
        // Each call becomes an entry of its own, so the expected lists also fix how the output is
        // split up.
        written.emplace_back(handle, std::string(data, size));
    }
    std::vector<std::pair<int, std::string>> written;
};

class ConsoleOutputTest : public ::testing::Test {
protected:
    kit::TestMachine<StreamHost> rig;
    StreamHost& host = rig.host;
    Machine& machine = rig.machine;

    // Reads the text back through the video BIOS: function 2 places the cursor, with the row in
    // the high byte of DX, and function 8 returns the character there in AL. This moves the
    // cursor, so a test that wants its position has to ask for it beforehand.
    static std::string screenRow(int row, int columns)
    {
        std::string text;
        for (int column = 0; column < columns; ++column) {
            Registers regs;
            regs.ax = 0x0200;
            regs.dx = static_cast<uint16_t>(row << 8 | column);
            int86(0x10, regs);
            regs.ax = 0x0800;
            int86(0x10, regs);
            text += static_cast<char>(regs.ax & 0xFF);
        }
        return text;
    }
};

TEST_F(ConsoleOutputTest, BothStreamsReachTheHostAndTheScreenInTheOrderWritten)
{
    {
        ConsoleStreams console;
        std::printf("Mouse is %sready.\n", "");
        // What was written to stdout so far has to reach the host before this, or the two streams
        // would come out in the wrong order.
        std::fputs("oops", stderr);
        std::printf("!\nSelect: ");
    }
    std::printf("%s", "");   // after the scope: the host's own stream again, not the screen
    const std::vector<std::pair<int, std::string>> expected = {{1, "Mouse is ready.\n"},
                                                               {2, "oops"},
                                                               {1, "!\nSelect: "}};
    EXPECT_EQ(host.written, expected);
    EXPECT_EQ(screenRow(0, 16), "Mouse is ready. ");
    EXPECT_EQ(screenRow(1, 6), "oops! ");
    EXPECT_EQ(screenRow(2, 9), "Select:  ");
}

// A window's thread writes to the same process streams; the machine is the program's thread's.
TEST_F(ConsoleOutputTest, AnotherThreadsWritesGoToTheHostStreamAlone)
{
    // Catches what bypasses the machine. The thread below is joined before the program writes, so
    // the two writes do not overlap.
    testing::internal::CaptureStderr();
    {
        ConsoleStreams console;
        std::thread([] { std::fputs("from the window\n", stderr); }).join();
        std::fputs("from the program\n", stderr);
    }
    const std::string direct = testing::internal::GetCapturedStderr();
    EXPECT_EQ(direct, "from the window\n");
    const std::vector<std::pair<int, std::string>> expected = {{2, "from the program\n"}};
    EXPECT_EQ(host.written, expected);
    EXPECT_EQ(screenRow(0, 17), "from the program ");
    EXPECT_EQ(screenRow(1, 4), "    ");
}

// The cursor is a row and a column in one word: 0x0102 is row 1, column 2. In the second case the
// tab moves from column 1 to column 8, b lands there, and the cursor ends at column 9.
TEST_F(ConsoleOutputTest, LineEndsAndTabsAreTheConsoleDevices)
{
    const struct {
        const char* what;
        std::string text;
        uint16_t cursor;   // row, column after it
        std::string row0;
    } cases[] = {
        {"a line end is CR LF", "ab\ncd", 0x0102, "ab  "},
        {"a tab goes to the next multiple of eight", "a\tb", 0x0009, "a       b "},
        {"a tab at a multiple of eight goes a whole eight", "\tc", 0x0009, "        c "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registers regs;
        // Setting the text mode clears the screen and homes the cursor, so each case starts from
        // an empty screen.
        regs.ax = 0x0003;
        int86(0x10, regs);
        dosWrite(1, c.text.data(), c.text.size());
        regs.ax = 0x0300;
        int86(0x10, regs);
        const uint16_t cursorAfter = regs.dx;
        EXPECT_EQ(cursorAfter, c.cursor);
        EXPECT_EQ(screenRow(0, static_cast<int>(c.row0.size())), c.row0);
    }
}

using DosTest = PlatformTest;

TEST_F(DosTest, DelayIdlesThroughEveryRetraceOnTheWay)
{
    Registers regs;
    regs.ax = 0x0013;
    int86(0x10, regs);
    const uint64_t start = host.nowNs();
    // Taken after the mode set, so only the retraces during the delay are counted.
    const int before = host.retraces;
    delayMs(100);
    EXPECT_EQ(host.nowNs(), start + 100000000u);
    // 70.09 Hz: seven retraces begin in 100 ms.
    EXPECT_EQ(host.retraces - before, 7);
}

TEST_F(DosTest, DosPathsOpenHostFiles)
{
    const kit::TempDir temp;
    const std::filesystem::path dir = temp.path();
    const std::filesystem::path file = dir / "REGS.256";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ok", f);
    std::fclose(f);
    // The directory keeps its forward slashes and only the last separator is a backslash, so both
    // kinds have to work in one path.
    const std::string dosPath = dir.string() + "\\REGS.256";
    std::FILE* opened = dosOpen(dosPath.c_str(), "rb");
    ASSERT_NE(opened, nullptr);
    char text[3] = {};
    EXPECT_EQ(std::fread(text, 1, 2, opened), 2u);
    std::fclose(opened);
    EXPECT_STREQ(text, "ok");
    EXPECT_EQ(dosOpen((dir.string() + "\\missing").c_str(), "rb"), nullptr);
}

// An exit is an exception, which catchExit turns into a result. dosExit passes on the number it is
// given as a normal end, while abnormalTermination yields 3 and sets abnormal.
TEST_F(DosTest, ExitsThrowTheirStatus)
{
    const struct {
        void (*end)();
        int status;
        bool abnormal;
    } cases[] = {{[] { dosExit(4); }, 4, false}, {abnormalTermination, 3, true}};
    for (const auto& c : cases) {
        const kit::Exit end = kit::catchExit(c.end);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.abnormal, c.abnormal);
    }
}

}   // namespace
}   // namespace platform::test
