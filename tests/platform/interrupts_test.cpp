// Vectors, the interrupt flag, the keyboard interrupt and the handlers the PC starts with.

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

// What the test handler saw; the handler is a plain function, as vectors hold them.
struct HandlerLog {
    // Scan codes in the order the handler read them, so a test can tell which byte was taken and
    // which still waits.
    std::vector<uint8_t> codes;
    // Starts true so that a handler that never ran cannot pass a check that the flag was clear
    // inside.
    bool flagInside = true;
    // When false, the handler returns with IRQ 1 still in service, which holds back the next
    // keyboard byte until the test sends the end of interrupt itself.
    bool endInterrupt = true;
    bool chainToBios = false;
    // SetUp fills this from vector 9. Assigning a fresh HandlerLog makes it null again, so
    // chainToBios must not be set after such a reset without filling it anew.
    InterruptHandler bios = nullptr;
};
HandlerLog handlerLog;

void testKeyboardHandler()
{
    handlerLog.codes.push_back(inb(port::kKeyboardData));
    handlerLog.flagInside = interruptsEnabled();
    // The BIOS handler sends its own end of interrupt, so the chained path returns before the one
    // below.
    if (handlerLog.chainToBios) {
        handlerLog.bios();
        return;
    }
    if (handlerLog.endInterrupt) {
        outb(port::kPicCommand, port::kNonSpecificEoi);
    }
}

// The machine under test, for handlers, which are plain functions.
Machine* machine_ = nullptr;

class InterruptsTest : public PlatformTest {
protected:
    void SetUp() override
    {
        // The log is a global and outlives each test, so it is cleared before the BIOS vector is
        // saved. Saving first would lose the pointer.
        handlerLog = HandlerLog{};
        handlerLog.bios = getVector(9);
        machine_ = &machine;
    }
};

// Two bytes are queued behind two separate holds. The clear flag holds both, then the first byte's
// unfinished interrupt holds the second.
TEST_F(InterruptsTest, KeyboardInterruptWaitsForTheFlagAndForTheEndOfTheLastOne)
{
    setVector(9, testKeyboardHandler);
    handlerLog.endInterrupt = false;
    disableInterrupts();
    machine.keyboardInput(0x1E);
    machine.keyboardInput(0x9E);
    // Port reads and a delay give the machine chances to deliver the byte; with the flag clear it
    // must take none of them.
    static_cast<void>(inb(port::kSystemControlB));
    delayMs(1);
    EXPECT_TRUE(handlerLog.codes.empty());

    // Only 0x1E is taken here. Its handler sends no end of interrupt, so 0x9E stays queued
    // although the flag is set again.
    enableInterrupts();
    ASSERT_EQ(handlerLog.codes, std::vector<uint8_t>{0x1E});
    EXPECT_FALSE(handlerLog.flagInside);
    EXPECT_TRUE(interruptsEnabled());

    static_cast<void>(inb(port::kSystemControlB));   // IRQ 1 still in service
    EXPECT_EQ(handlerLog.codes.size(), 1u);
    // This frees IRQ 1, and the second byte follows.
    outb(port::kPicCommand, port::kNonSpecificEoi);
    static_cast<void>(inb(port::kSystemControlB));
    EXPECT_EQ(handlerLog.codes, (std::vector<uint8_t>{0x1E, 0x9E}));
    // Reading the data port does not empty it: the handler has already read 0x9E, and a second
    // read gives the same byte.
    EXPECT_EQ(inb(port::kKeyboardData), 0x9E);
}

// A byte waits only while the processor cannot take its interrupt, and is taken at the instant
// it can: at the delivery itself when nothing holds it back, or at the step that ends the hold,
// never at a later port access.
TEST_F(InterruptsTest, PendingInterruptIsTakenTheMomentItCanBe)
{
    // The hooks are plain function pointers, so their lambdas can capture nothing and reach the
    // machine through machine_. Null hooks mean that nothing holds the byte back.
    struct Case {
        const char* hold;
        void (*holdIt)();
        void (*release)();
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr},
        {"the interrupt flag", [] { disableInterrupts(); }, [] { enableInterrupts(); }},
        {"IRQ 1 masked", [] { outb(port::kPicMask, 0x02); }, [] { outb(port::kPicMask, 0x00); }},
        {"IRQ 1 in service",
         [] {
             // The order matters: with endInterrupt false, 0x30 is taken at once and leaves IRQ 1
             // in service. Its code is then cleared so that the checks see only 0x1E.
             handlerLog.endInterrupt = false;
             machine_->keyboardInput(0x30);
             handlerLog.codes.clear();
         },
         [] { outb(port::kPicCommand, port::kNonSpecificEoi); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        handlerLog = HandlerLog{};
        setVector(9, testKeyboardHandler);
        if (c.holdIt != nullptr) {
            c.holdIt();
        }
        // The handler for 0x1E must end its interrupt, or IRQ 1 would stay in service and hold
        // back the byte of the next case.
        handlerLog.endInterrupt = true;
        machine.keyboardInput(0x1E);
        // With no hold the byte has already been taken inside keyboardInput, so the check that it
        // waits applies only to the other cases.
        if (c.release != nullptr) {
            static_cast<void>(inb(port::kGamePort));
            outb(port::kCrtcIndexColour, 0x0C);
            delayMs(1);
            EXPECT_TRUE(handlerLog.codes.empty());
            c.release();
        }
        EXPECT_EQ(handlerLog.codes, std::vector<uint8_t>{0x1E});
        EXPECT_TRUE(interruptsEnabled());
    }
}

// A software interrupt's handler runs with the flag clear; a byte delivered meanwhile is taken
// as the interrupt returns, before the caller goes on.
TEST_F(InterruptsTest, ByteDeliveredDuringASoftwareInterruptIsTakenAtItsReturn)
{
    setVector(9, testKeyboardHandler);
    // Here flagInside records something else: whether the keyboard handler had already run before
    // this handler returned. It must end up false, while codes holds 0x1E once int86 is back.
    setVector(0x60, [] {
        machine_->keyboardInput(0x1E);
        handlerLog.flagInside = !handlerLog.codes.empty();
    });
    Registers regs;
    int86(0x60, regs);
    EXPECT_FALSE(handlerLog.flagInside) << "taken inside the software interrupt";
    EXPECT_EQ(handlerLog.codes, std::vector<uint8_t>{0x1E});
}

TEST_F(InterruptsTest, BiosHandlerAcknowledgesAndFillsItsBuffer)
{
    // The trace fixes the BIOS handler's order: read the code, set and clear bit 7 of the control
    // port to acknowledge the keyboard, then end the interrupt.
    machine.setTrace(true);
    machine.keyboardInput(0x1E);
    // This read marks the end of the trace. All the handler's accesses must come before it, since
    // the byte is taken at delivery.
    static_cast<void>(inb(port::kGamePort));
    // clang-format off
    const std::vector<TraceEvent> expected = {
        {TraceEvent::Kind::Interrupt, 9, 0x1E},
        {TraceEvent::Kind::In, port::kKeyboardData, 0x1E},
        {TraceEvent::Kind::In, port::kSystemControlB, 0x00},
        {TraceEvent::Kind::Out, port::kSystemControlB, 0x80},
        {TraceEvent::Kind::Out, port::kSystemControlB, 0x00},
        {TraceEvent::Kind::Out, port::kPicCommand, 0x20},
        {TraceEvent::Kind::In, port::kGamePort, 0xFF},
    };
    // clang-format on
    EXPECT_EQ(machine.takeTrace(), expected);

    // A key of 0 marks a code that adds nothing to the buffer: releases such as 0x9E, which is
    // 0x1E with bit 7 set, the shift key 0x2A and the arrow 0x48. Shift is never released here,
    // yet 0x33 still gives a plain comma.
    const struct {
        uint8_t code;
        char key;
    } keys[] = {{0x9E, 0}, {0x02, '1'}, {0x0B, '0'}, {0x39, ' '}, {0x1C, '\r'}, {0x01, 0x1B},
                {0x2A, 0}, {0x33, ','}, {0x35, '/'}, {0x48, 0},   {0x10, 'q'},  {0xC8, 0}};
    // The 'a' comes from the 0x1E sent for the trace above.
    std::vector<uint8_t> want = {'a'};
    for (const auto& k : keys) {
        machine.keyboardInput(k.code);
        if (k.key != 0) {
            want.push_back(static_cast<uint8_t>(k.key));
        }
    }
    static_cast<void>(inb(port::kSystemControlB));
    EXPECT_EQ(machine.biosKeyBuffer(), want);
}

TEST_F(InterruptsTest, BiosBufferHoldsSixteenKeys)
{
    // Twenty presses against room for sixteen: the last four must neither grow the buffer nor stop
    // the machine.
    for (int i = 0; i < 20; ++i) {
        machine.keyboardInput(0x1F);   // 's'
    }
    enableInterrupts();
    EXPECT_EQ(machine.biosKeyBuffer().size(), 16u);
}

TEST_F(InterruptsTest, VectorAccessesAreTraced)
{
    // Tracing starts after SetUp, so its own getVector call is not in the expected list. Events
    // carry the vector number and a zero, not the handler.
    machine.setTrace(true);
    const InterruptHandler old = getVector(9);
    setVector(9, testKeyboardHandler);
    EXPECT_EQ(getVector(9), testKeyboardHandler);
    setVector(9, old);
    // clang-format off
    const std::vector<TraceEvent> expected = {
        {TraceEvent::Kind::GetVector, 9, 0},
        {TraceEvent::Kind::SetVector, 9, 0},
        {TraceEvent::Kind::GetVector, 9, 0},
        {TraceEvent::Kind::SetVector, 9, 0},
    };
    // clang-format on
    EXPECT_EQ(machine.takeTrace(), expected);
}

TEST_F(InterruptsTest, DivideErrorVectorEndsTheProgram)
{
    // The interrupt is raised directly, without a division. catchExit turns the end of the program
    // into a value the test can inspect.
    const kit::Exit end = kit::catchExit([] {
        Registers regs;
        int86(0x00, regs);
    });
    EXPECT_TRUE(end.ended) << "the divide error handler returned";
    EXPECT_EQ(end.status, 3);
    EXPECT_TRUE(end.abnormal);
    EXPECT_EQ(end.stderrText, "Divide error\n");
    EXPECT_TRUE(interruptsEnabled());
}

TEST_F(InterruptsTest, HandlerLeavingByExceptionPutsTheFlagBack)
{
    setVector(9, [] { dosExit(2); });
    // With the flag clear the byte waits, so the handler first runs inside catchExit. Otherwise
    // keyboardInput would run it here and the exit would escape the test.
    disableInterrupts();
    machine.keyboardInput(0x1E);
    const kit::Exit end = kit::catchExit(enableInterrupts);
    EXPECT_TRUE(end.ended) << "the handler did not run";
    EXPECT_EQ(end.status, 2);
    EXPECT_FALSE(end.abnormal);
    // The handler never returned normally, so the flag must be restored while the exception
    // unwinds.
    EXPECT_TRUE(interruptsEnabled());
}

}   // namespace
}   // namespace platform::test
