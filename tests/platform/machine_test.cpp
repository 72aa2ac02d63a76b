// Which machine the program reaches.

#include <memory>
#include <vector>

#include "platform/devices.h"

#include "tests/platform/platform_fixture.h"

namespace platform::test {
namespace {

// Machines are created and destroyed out of stack order to show that the current one is the newest
// still alive, not simply the one before the last destroyed.
TEST(MachineTest, NewestMachineIsCurrentUntilItGoes)
{
    VirtualHost host;
    Machine first(host);
    EXPECT_EQ(&Machine::current(), &first);
    {
        // Held by pointer so that the test can choose the order of destruction.
        auto second = std::make_unique<Machine>(host);
        EXPECT_EQ(&Machine::current(), second.get());
        auto third = std::make_unique<Machine>(host);
        second.reset();   // out of order: the third stays current
        EXPECT_EQ(&Machine::current(), third.get());
        // The second is already gone, so the current machine must fall back past it to the first.
        third.reset();
    }
    EXPECT_EQ(&Machine::current(), &first);
    EXPECT_FALSE(first.graphicsMode());   // a PC comes up in text mode
}

TEST(MachineTest, StatusReadsWithOtherAccessesBetweenAreNoPoll)
{
    kit::TestMachine<VirtualHost> rig;
    VirtualHost& host = rig.host;
    // The virtual clock starts at zero, so it reads 1000 from here until something moves it.
    host.advanceNs(1000);
    // Each status read is followed by another port's read, so no two are consecutive and the clock
    // must stand still.
    for (int i = 0; i < 5; ++i) {
        static_cast<void>(inb(port::kInputStatus1Colour));
        static_cast<void>(inb(port::kSystemControlB));
    }
    EXPECT_EQ(host.nowNs(), 1000u);
    // Three status reads in a row do count as a poll, and the machine then moves the clock
    // forward.
    for (int i = 0; i < 3; ++i) {
        static_cast<void>(inb(port::kInputStatus1Colour));
    }
    EXPECT_GT(host.nowNs(), 1000u);
}

// Counts the clock reads: on the real clock each costs the host a system call.
class ClockCountingHost : public VirtualHost {
public:
    uint64_t nowNs() override
    {
        ++reads;
        return VirtualHost::nowNs();
    }
    int reads = 0;
};

// Writing an index only selects a register, and the map mask and bit mask only affect later memory
// writes, so none of them needs the time. Changes to displayed colours, the start address or the
// timing must be placed against the beam. A word write carries the index in its low byte and the
// value in its high byte: 0x120C puts 0x12 in register 0x0C.
TEST(MachineTest, OnlyAccessesTheBeamOrThePictureCanSeeReadTheClock)
{
    struct AccessCase {
        const char* what;
        void (*access)();
        bool readsClock;
    };
    // clang-format off
    const AccessCase cases[] = {
        {"map mask", [] { outw(port::kSequencerIndex, 0x0F02); }, false},
        {"graphics bit mask", [] { outw(port::kGraphicsIndex, 0xFF08); }, false},
        {"DAC write index", [] { outb(port::kDacWriteIndex, 5); }, false},
        {"CRTC index", [] { outb(port::kCrtcIndexColour, 0x0C); }, false},
        {"start address", [] { outw(port::kCrtcIndexColour, 0x120C); }, true},
        {"DAC data", [] { outb(port::kDacData, 1); }, true},
        {"clocking mode", [] { outw(port::kSequencerIndex, 0x0101); }, true},
        {"graphics miscellaneous", [] { outw(port::kGraphicsIndex, 0x0506); }, true},
        {"interrupt controller", [] { outb(port::kPicCommand, port::kNonSpecificEoi); }, true},
        {"input status", [] { static_cast<void>(inb(port::kInputStatus1Colour)); }, true},
        {"interrupt flag cleared", [] { disableInterrupts(); }, false},
        {"interrupt flag set", [] { enableInterrupts(); }, false},
    };
    // clang-format on
    kit::TestMachine<ClockCountingHost> rig;
    ClockCountingHost& host = rig.host;
    Machine& machine = rig.machine;
    Registers regs;
    regs.ax = 0x0013;
    int86(0x10, regs);
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so reads made by the mode set or by an earlier case do not count.
        host.reads = 0;
        c.access();
        EXPECT_EQ(host.reads != 0, c.readsClock);
    }
    // The unseen writes took effect all the same.
    EXPECT_EQ(machine.sequencer(0x02), 0x0F);
    EXPECT_EQ(machine.graphicsController(0x08), 0xFF);
}

// The map mask written as one word goes straight to the register: the machine is left as the
// two byte writes through the sequencer's ports leave it, whatever index and mask came before,
// with the word in the trace, and a run of status reads ends there.
TEST(MachineTest, MapMaskWordLeavesWhatItsTwoBytesLeave)
{
    kit::TestMachine<VirtualHost> rig;
    Machine& machine = rig.machine;
    // The devices are examined directly because an inb would itself be a port access and end the
    // run of status reads being checked.
    Machine::Devices& d = machine.devices();
    Registers regs;
    regs.ax = 0x0013;
    int86(0x10, regs);
    outw(port::kSequencerIndex, 0x0604);   // unchained
    // The defaulted comparison covers every member: the array by element and the plane pointer by
    // address, so both ways of writing must select the same plane.
    struct After {
        uint8_t mask;
        uint8_t index;
        const uint8_t* selected;
        bool statusRun;
        uint8_t reached[4];
        bool operator==(const After&) const = default;
    };
    // Builds the same starting state for either form of the write, performs it, and returns what
    // it left behind.
    const auto write = [&](bool asWord, uint8_t before, uint8_t mask) {
        // All four planes are opened and cleared at the test address, so a value found there later
        // comes from this round.
        outb(port::kSequencerIndex, 0x02);
        outb(port::kSequencerData, 0x0F);
        videoStore(0x0123, 0);
        // The old mask is the complement of the new one, so a write that failed to reach the
        // register would show. For mask 0x05 it is 0xFA.
        outb(port::kSequencerData, static_cast<uint8_t>(~mask));
        outb(port::kSequencerIndex, before);
        // Begins a run of status reads that the write under test has to end.
        static_cast<void>(inb(port::kInputStatus1Colour));
        machine.setTrace(true);
        if (asWord) {
            // The shift binds before the or: mask 0x0F gives 0x0F02.
            outw(port::kSequencerIndex, static_cast<uint16_t>(mask << 8 | 0x02));
        } else {
            outb(port::kSequencerIndex, 0x02);
            outb(port::kSequencerData, mask);
        }
        machine.setTrace(false);
        After after{machine.sequencer(0x02),
                    d.vga.readPort(port::kSequencerIndex, 0),
                    d.vga.selectedPlane(),
                    d.poll.lastCallWasStatusRead,
                    {}};
        // The store shows which planes the mask really opens. With 0x05, planes 0 and 2 receive
        // 0x5A while 1 and 3 keep 0.
        videoStore(0x0123, 0x5A);
        for (int p = 0; p < 4; ++p) {
            after.reached[p] = machine.plane(p)[0x0123];
        }
        return after;
    };
    // Index 0x02 is the map mask itself, already selected; with the others the write must also
    // change the index.
    for (const uint8_t before : {0x00, 0x02, 0x04}) {
        // Besides none, one, several and all planes, 0xF2 and 0x30 set bits above the four planes;
        // the word must treat these just as the bytes do.
        for (const uint8_t mask : {0x00, 0x01, 0x02, 0x04, 0x08, 0x05, 0x0A, 0x0E, 0x0F, 0xF2, 0x30}) {
            SCOPED_TRACE(testing::Message() << "index " << int(before) << " mask " << int(mask));
            const After bytes = write(false, before, mask);
            // The trace of the byte writes is dropped so that the one compared below holds the
            // word alone.
            static_cast<void>(machine.takeTrace());
            const After word = write(true, before, mask);
            EXPECT_TRUE(word == bytes);
            // Equality is not enough here, as both forms could wrongly leave the run going.
            EXPECT_FALSE(word.statusRun);
            const std::vector<TraceEvent> expected = {
                {TraceEvent::Kind::OutWord, port::kSequencerIndex, static_cast<uint16_t>(mask << 8 | 0x02)}};
            EXPECT_EQ(machine.takeTrace(), expected);
        }
    }
}

TEST(MachineTest, StartAddressWrittenAfterARetraceWaitsForTheNextOne)
{
    kit::TestMachine<CountingHost> rig;
    CountingHost& host = rig.host;
    Machine& machine = rig.machine;
    Registers regs;
    regs.ax = 0x0013;
    int86(0x10, regs);
    // A retrace begins while the program makes no call, as it does while it draws.
    host.advanceNs(machine.nextVerticalRetraceNs() - host.nowNs() + 1000);
    // The clock now stands 1000 ns past the start of a retrace, but the machine has had no call
    // since and has not reported it yet.
    const int before = host.retraces;
    // Before storing 0x20 in register 0x0C the machine must catch up with the retrace that has
    // passed. Storing first would let that retrace latch the new address.
    outw(port::kCrtcIndexColour, 0x200C);
    static_cast<void>(inb(port::kSystemControlB));
    EXPECT_EQ(host.retraces, before + 1);
    // The register already holds the new value, while the display keeps the old start until the
    // next retrace.
    EXPECT_EQ(machine.latchedStartAddress(), 0x0000);
    EXPECT_EQ(machine.crtc(0x0C), 0x20);
}

}   // namespace
}   // namespace platform::test
