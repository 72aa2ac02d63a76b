#include "support/fixed.h"

#include <cmath>
#include <numbers>

#include "platform/pc.h"

uint16_t divideOverflows = 0;

namespace {

struct TrigTables {
    Fixed cos[1024];
    Fixed sin[1024];
};

// The cosine is rounded down and the sine up, both from double precision, so cos[768] is -1
// and sin[512] is +1 rather than 0.
TrigTables makeTables()
{
    TrigTables t{};
    for (int i = 0; i < 1024; ++i) {
        t.cos[i] = static_cast<Fixed>(std::floor(65536.0 * std::cos(2.0 * std::numbers::pi * i / 1024.0)));
    }
    for (int i = 0; i < 1024; ++i) {
        t.sin[i] = -t.cos[(i + 256) % 1024];
    }
    return t;
}

const TrigTables tables = makeTables();

// Bit-by-bit square root: no multiply, the result is root >> 8.
uint32_t bitRoot(uint32_t remainder, uint32_t bit)
{
    uint32_t root = 0;
    while (bit != 0) {
        const uint32_t trial = root + bit;
        if (remainder >= trial) {
            remainder -= trial;
            root = trial + bit;
        }
        remainder <<= 1;
        bit >>= 1;
    }
    return root >> 8;
}

platform::InterruptHandler savedDivideHandler = nullptr;

}   // namespace

const Fixed (&cosTable)[1024] = tables.cos;
const Fixed (&sinTable)[1024] = tables.sin;

Fixed fixedSqrt(Fixed x)
{
    return static_cast<Fixed>(bitRoot(static_cast<uint32_t>(x), 0x40000000u));
}
Fixed fixedSqrt15(Fixed x)
{
    return static_cast<Fixed>(bitRoot(static_cast<uint32_t>(x), 0x80000000u));
}

Fixed fixedSquare(Fixed x)
{
    return fixedMul(x, x);
}

Fixed fixedSquareUnsigned(Fixed x)
{
    const uint64_t u = static_cast<uint32_t>(x);
    return static_cast<Fixed>(static_cast<uint32_t>((u * u) >> 16));
}

Fixed fixedAbs(Fixed x)
{
    // 0x80000000 stays itself, as the processor's negate leaves it.
    return x < 0 ? static_cast<Fixed>(0u - static_cast<uint32_t>(x)) : x;
}

Fixed fixedMulCalled(Fixed a, Fixed b)
{
    return fixedMul(a, b);
}

Fixed fixedDivRounded(Fixed a, Fixed b)
{
    const uint64_t ua = static_cast<uint32_t>(fixedAbs(a));
    const uint64_t ub = static_cast<uint32_t>(fixedAbs(b));
    if (ub == 0) {
        ++divideOverflows;
        return 0;
    }
    const uint64_t dividend = ua << 16;
    uint64_t quotient = dividend / ub;
    if (dividend % ub >= (ub + 1) / 2) {
        ++quotient;
    }
    if (quotient > UINT32_MAX) {
        ++divideOverflows;
        return 0;
    }
    const uint32_t q = static_cast<uint32_t>(quotient);
    return static_cast<Fixed>(((a < 0) != (b < 0)) ? 0u - q : q);
}

void divideTrap()
{
    // Divides never fault here (fixedDiv checks them), so the handler only ever counts.
    ++divideOverflows;
}

void installDivideTrap()
{
    savedDivideHandler = platform::getVector(0);
    platform::setVector(0, divideTrap);
}

void removeDivideTrap()
{
    if (savedDivideHandler == nullptr) {
        return;
    }
    platform::setVector(0, savedDivideHandler);
    savedDivideHandler = nullptr;
}
