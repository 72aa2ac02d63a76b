#include "display/modes.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>

#include "display/video.h"
#include "platform/pc.h"
#include "platform/ports.h"

// clang-format off
const ModeInfo modeTable[kModes] = {
    {"256x240.256", 256, 240},
    {"256x256.256", 256, 256},
    {"320x200.256", 320, 200},
    {"320x240.256", 320, 240},
    {"360x270.256", 360, 270},
    {"360x360.256", 360, 360},
    {"400x300.256", 400, 300},
};
// clang-format on
int16_t modeCount = kModes;
const char* const modeDirectory = ".\\";

namespace {

namespace port = platform::port;

constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcProtect = 0x80;
constexpr uint8_t kAttributePaletteSource = 0x20;

enum class PortRule : uint8_t { Attribute, Single, IndexData };

struct PortEntry {
    uint16_t port;
    PortRule rule;
};

// clang-format off
constexpr PortEntry kPortRules[] = {
    {port::kAttributeIndexData, PortRule::Attribute},
    {port::kMiscOutputWrite, PortRule::Single},
    {port::kVideoSubsystemEnable, PortRule::Single},
    {port::kSequencerIndex, PortRule::IndexData},
    {port::kGraphicsIndex, PortRule::IndexData},
    {port::kCrtcIndexColour, PortRule::IndexData},
};
// clang-format on

// Besides the six registers of the modes, the index/data rule may reach the DAC's write index
// (its value goes to the data port 0x3C9) and the PEL mask. Nothing else on the bus is the
// VGA's colour-mode programming.
// clang-format off
constexpr PortEntry kDacPorts[] = {
    {port::kDacWriteIndex, PortRule::IndexData},
    {port::kDacPelMask, PortRule::IndexData},
};
// clang-format on

// The write rule of a port a register file may name, or nothing for any other port.
std::optional<PortRule> ruleOf(uint16_t port)
{
    for (const PortEntry& entry : kPortRules) {
        if (entry.port == port) {
            return entry.rule;
        }
    }
    for (const PortEntry& entry : kDacPorts) {
        if (entry.port == port) {
            return entry.rule;
        }
    }
    return std::nullopt;
}

// Miscellaneous output bit 0 puts the CRT controller and input status 1 at their colour
// addresses (0x3D4, 0x3DA), which the frame loop reads.
constexpr uint8_t kMiscColourAddressing = 0x01;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The system's error report for path, as perror gives it. A short read that set no error is
// an I/O error, not "Success".
uint16_t reportSystemError(const char* path, std::unique_ptr<RegisterRecord[]>& records)
{
    if (errno == 0) {
        errno = EIO;
    }
    std::perror(path);
    records.reset();
    return 0;
}

}   // namespace

uint16_t loadRegisterFile(const char* path, std::unique_ptr<RegisterRecord[]>& records)
{
    records.reset();
    errno = 0;
    File file(platform::dosOpen(path, "rb"));
    if (!file) {
        return reportSystemError(path, records);
    }
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        size = std::ftell(file.get());
    }
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return reportSystemError(path, records);
    }
    // The file is closed on every way out, the early returns included.
    if (size % 4 != 0) {
        std::printf("Illegal KORVEX file size: %s\n", path);
        return 0;
    }
    // A 16-bit size cannot hold more; the records are refused rather than cut short.
    if (size > kMaxRegisterFileBytes) {
        std::printf("Register file %s is too large: %ld bytes, at most %ld\n", path, size,
                    kMaxRegisterFileBytes);
        return 0;
    }
    const auto count = static_cast<uint16_t>(size / 4);
    records.reset(new (std::nothrow) RegisterRecord[count]);
    if (!records) {
        std::printf("Out of memory allocating buffer for %s\n", path);
        return 0;
    }
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t bytes[4];
        if (std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) {
            return reportSystemError(path, records);
        }
        records[i].port = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
        records[i].index = bytes[2];
        records[i].value = bytes[3];
    }
    if (std::fclose(file.release()) != 0) {
        return reportSystemError(path, records);
    }
    return count;
}

void unlockCrtc()
{
    platform::outb(port::kCrtcIndexColour, kCrtcVerticalRetraceEnd);
    const uint8_t value = platform::inb(port::kCrtcDataColour);
    platform::outb(port::kCrtcIndexColour, kCrtcVerticalRetraceEnd);
    platform::outb(port::kCrtcDataColour, static_cast<uint8_t>(value & ~kCrtcProtect));
}

bool checkRegisterRecords(const char* path, const RegisterRecord* records, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        const RegisterRecord& r = records[i];
        const unsigned long offset = 4ul * i;
        if (!ruleOf(r.port)) {
            std::fprintf(stderr,
                         "velmora: register file %s: record at offset %lu names port 0x%03X, "
                         "which is not a colour-mode VGA register\n",
                         path, offset, static_cast<unsigned>(r.port));
            return false;
        }
        if (r.port == port::kMiscOutputWrite && (r.value & kMiscColourAddressing) == 0) {
            std::fprintf(stderr,
                         "velmora: register file %s: record at offset %lu writes 0x%02X to port 0x3C2, "
                         "which moves the CRT controller to its monochrome addresses\n",
                         path, offset, static_cast<unsigned>(r.value));
            return false;
        }
    }
    return true;
}

void writeRegister(const RegisterRecord& record)
{
    // A record that names no register of the rules was refused when its file was checked.
    switch (ruleOf(record.port).value_or(PortRule::IndexData)) {
    case PortRule::Attribute:
        // The read puts the attribute controller's flip-flop on its index.
        platform::inb(port::kInputStatus1Colour);
        platform::outb(port::kAttributeIndexData,
                       static_cast<uint8_t>(record.index | kAttributePaletteSource));
        platform::outb(port::kAttributeIndexData, record.value);
        break;
    case PortRule::Single: platform::outb(record.port, record.value); break;
    case PortRule::IndexData:
        platform::outb(record.port, record.index);
        platform::outb(static_cast<uint16_t>(record.port + 1), record.value);
        break;
    }
}

void writeRegisters(const RegisterRecord* records, uint16_t count)
{
    unlockCrtc();
    for (uint16_t i = 0; i < count; ++i) {
        writeRegister(records[i]);
    }
}

void setMode(const ModeInfo& mode)
{
    char path[70];
    std::snprintf(path, sizeof path, "%s%s", modeDirectory, mode.name);
    std::unique_ptr<RegisterRecord[]> records;
    const uint16_t count = loadRegisterFile(path, records);
    // A record for any other port could silence the keyboard's interrupt or hide the retrace the
    // page flip waits for; the whole file is refused before its first write.
    if (!checkRegisterRecords(path, records.get(), count)) {
        platform::dosExit(1);
    }
    writeRegisters(records.get(), count);
    setScreenGeometry(mode.width, mode.height);
    selectPlanes(0x0F);
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
        platform::videoStore(static_cast<uint16_t>(videoMemory + offset), 0);
    }
}

void setModeByIndex(int16_t index)
{
    setMode(modeTable[index]);
}

void printModeName(const ModeInfo& mode)
{
    std::fputs(mode.name, stdout);
}

void checkModeNumber(long mode)
{
    if (mode < 0 || mode >= modeCount) {
        std::fprintf(stderr, "velmora: no display mode %ld (choose 0 to %d)\n", mode, modeCount - 1);
        platform::dosExit(1);
    }
}
