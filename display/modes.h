#pragma once
// The seven unchained 256-colour modes. Each is programmed from a register file of the same
// name in the current directory: 4-byte records of port (little-endian), index and value,
// written to the VGA in file order.

#include <cstdint>
#include <memory>

struct ModeInfo {
    const char* name = nullptr;   // also the name of its register file
    int16_t width = 0;
    int16_t height = 0;
};

struct RegisterRecord {
    uint16_t port = 0;
    uint8_t index = 0;   // not used for ports 0x3C2 and 0x3C3
    uint8_t value = 0;
};

inline constexpr int kModes = 7;
extern const ModeInfo modeTable[kModes];
extern int16_t modeCount;
extern const char* const modeDirectory;   // ".\\": the DOS current directory

// The largest register file: its size is a 16-bit count of whole records.
inline constexpr long kMaxRegisterFileBytes = 65532;

void setModeByIndex(int16_t index);
// Loads and writes the mode's register file; a file with a record the checks refuse ends the
// program with status 1 before any register is written.
void setMode(const ModeInfo& mode);
void printModeName(const ModeInfo& mode);

// Reads the register file at path; returns the number of records, 0 after any failure, which
// it has reported. records is empty until the buffer is allocated.
uint16_t loadRegisterFile(const char* path, std::unique_ptr<RegisterRecord[]>& records);
// True when every record names a colour-mode VGA register the write rules know (0x3C0, 0x3C2
// with bit 0 set, 0x3C3, 0x3C4, 0x3CE, 0x3D4, and through index/data 0x3C6 and 0x3C8); else
// reports the first other record, naming path, its offset and port, on the error stream.
bool checkRegisterRecords(const char* path, const RegisterRecord* records, uint16_t count);
void writeRegisters(const RegisterRecord* records, uint16_t count);
void writeRegister(const RegisterRecord& record);
void unlockCrtc();

// Refuses a mode number from the command line that names no mode: a message and exit status
// 1, before any graphics. Returns only for 0 .. modeCount - 1.
void checkModeNumber(long mode);
