// The DOS side: the console key read, the default console byte source, delays and files.

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include "tests/common/files.h"
#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

class FeedingHost : public VirtualHost {
public:
    int consoleByte() override
    {
        ++reads;
        if (bytes.empty()) {
            return -1;
        }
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

std::vector<uint8_t> seenCodes;
InterruptHandler biosHandler = nullptr;

void recordingHandler()
{
    seenCodes.push_back(inb(port::kKeyboardData));
    outb(port::kSystemControlB, static_cast<uint8_t>(inb(port::kSystemControlB) | 0x80));
    outb(port::kPicCommand, port::kNonSpecificEoi);
}

void chainingHandler()
{
    seenCodes.push_back(inb(port::kKeyboardData));
    biosHandler();
}

TEST_F(ConsoleKeyTest, KeysGoThroughTheKeyboardControllerToTheBios)
{
    host.bytes = {'3', 'x', '\r'};
    seenCodes.clear();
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
    close(fds[1]);
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
    close(fds[0]);
    VirtualHost host;
    const int first = host.consoleByte();
    const int second = host.consoleByte();
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_EQ(first, 'k');
    EXPECT_EQ(second, -1);
}

using DosTest = PlatformTest;

TEST_F(DosTest, DelayIdlesThroughEveryRetraceOnTheWay)
{
    Registers regs;
    regs.ax = 0x0013;
    int86(0x10, regs);
    const uint64_t start = host.nowNs();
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
    const std::string dosPath = dir.string() + "\\REGS.256";
    std::FILE* opened = dosOpen(dosPath.c_str(), "rb");
    ASSERT_NE(opened, nullptr);
    char text[3] = {};
    EXPECT_EQ(std::fread(text, 1, 2, opened), 2u);
    std::fclose(opened);
    EXPECT_STREQ(text, "ok");
    EXPECT_EQ(dosOpen((dir.string() + "\\missing").c_str(), "rb"), nullptr);
}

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
