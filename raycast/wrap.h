#pragma once
// 32-bit wrapping arithmetic on Fixed values, as the processor's registers do it. The ray
// set-up and the walk use it wherever a pose far outside the grid could carry a sum past
// 32 bits; inside the grid the results are the plain sums.

#include <cstdint>

#include "support/fixed.h"

inline Fixed wrapAdd(Fixed a, Fixed b)
{
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline Fixed wrapSub(Fixed a, Fixed b)
{
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline Fixed wrapNeg(Fixed a)
{
    return static_cast<Fixed>(0u - static_cast<uint32_t>(a));
}

// 0x80000000 stays itself, as the processor's negate leaves it.
inline Fixed wrapAbs(Fixed a)
{
    return a < 0 ? wrapNeg(a) : a;
}

// The grid line's coordinate: line << 16.
inline Fixed lineCoordinate(int16_t line)
{
    return static_cast<Fixed>(static_cast<uint32_t>(static_cast<int32_t>(line)) << 16);
}

// The cell index of a coordinate, cut to the 16-bit line registers.
inline int16_t lineOf(Fixed coordinate)
{
    return static_cast<int16_t>(coordinate >> 16);
}
