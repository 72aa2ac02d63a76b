#pragma once
// Fixed-point numbers with 16 fraction bits, binary angles, the trigonometric tables and the
// checked divide. One grid cell measures 0x10000.

#include <cstdint>

using Fixed = int32_t;
using Angle = uint16_t;

// Failed divides since the counter was last reset; wraps at 65536.
extern uint16_t divideOverflows;
inline void resetDivideOverflows()
{
    divideOverflows = 0;
}

// The 64-bit product shifted right by 16 (arithmetic, so it rounds toward minus infinity),
// keeping the low 32 bits.
inline Fixed fixedMul(Fixed a, Fixed b)
{
    return static_cast<Fixed>(static_cast<uint32_t>((static_cast<int64_t>(a) * b) >> 16));
}

// a * 65536 / b truncated toward zero. A zero divisor or a quotient outside 32 bits yields 0
// and counts one overflow, as the processor's divide fault did under the trap.
inline Fixed fixedDiv(Fixed a, Fixed b)
{
    const int64_t dividend = static_cast<int64_t>(a) * 65536;
    if (b == 0) {
        ++divideOverflows;
        return 0;
    }
    const int64_t quotient = dividend / b;
    if (quotient > INT32_MAX || quotient < INT32_MIN) {
        ++divideOverflows;
        return 0;
    }
    return static_cast<Fixed>(quotient);
}

// Generated once at start-up from the rule, so every entry matches it exactly.
extern const Fixed (&cosTable)[1024];
extern const Fixed (&sinTable)[1024];

inline Fixed cosOf(Angle angle)
{
    return cosTable[angle >> 6];
}
inline Fixed sinOf(Angle angle)
{
    return sinTable[angle >> 6];
}

// The rest of the arithmetic module; nothing in the program calls these.
Fixed fixedSqrt(Fixed x);     // floor(sqrt(x * 65536)), x unsigned
Fixed fixedSqrt15(Fixed x);   // floor(sqrt(x * 131072))
Fixed fixedSquare(Fixed x);
Fixed fixedSquareUnsigned(Fixed x);
Fixed fixedAbs(Fixed x);
Fixed fixedMulCalled(Fixed a, Fixed b);
Fixed fixedDivRounded(Fixed a, Fixed b);

// The divide-error vector hook. Divides are checked inside fixedDiv; the hook keeps vector 0 of
// the machine saved and restored around the run so that the start-up order is the same.
void installDivideTrap();
void removeDivideTrap();
void divideTrap();
