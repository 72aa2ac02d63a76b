/*
 * Tests the fixed-point arithmetic, in which 0x10000 stands for 1.0: sine and cosine tables,
 * products, quotients, roots, squares and absolute values. Expected results are raw integers, so
 * rounding and wrapping are checked to the last bit. Failed divisions return 0 and add to the
 * shared counter divideOverflows, which tests read afterwards and reset where one division must be
 * judged alone. The last test covers the handler that feeds the same counter from interrupt vector
 * 0.
 */
#include "support/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "platform/pc.h"
#include "tests/common/program.h"

namespace {

using FixedTest = kit::ProgramTest;

struct TrigCase {
    // Position in a table of 1024 steps to the full turn; 256 is a quarter.
    int index;
    uint32_t cosRaw;
    uint32_t sinRaw;
};

TEST_F(FixedTest, CheckValuesOfTheTables)
{
    // clang-format off
    const TrigCase cases[] = {
        {0, 0x00010000, 0},
        {1, 0x0000FFFE, 0x00000193},
        {2, 0x0000FFFB, 0x00000325},
        {128, 0x0000B504, 0x0000B505},
        {256, 0, 0x00010000},
        {384, 0xFFFF4AFB, 0x0000B505},
        {512, 0xFFFF0000, 0x00000001},
        {768, 0xFFFFFFFF, 0xFFFF0000},
        {1023, 0x0000FFFE, 0xFFFFFE6E},
    };
    // clang-format on
    for (const TrigCase& c : cases) {
        SCOPED_TRACE(c.index);
        // Compared as unsigned so that negative entries can be written as bit patterns, such as
        // 0xFFFF4AFB.
        EXPECT_EQ(static_cast<uint32_t>(cosTable[c.index]), c.cosRaw);
        EXPECT_EQ(static_cast<uint32_t>(sinTable[c.index]), c.sinRaw);
        // Angles use 16 bits for the full turn, so one table step is 64 units: index 256 becomes
        // 0x4000.
        const auto angle = static_cast<Angle>(c.index << 6);
        EXPECT_EQ(static_cast<uint32_t>(cosOf(angle)), c.cosRaw);
        EXPECT_EQ(static_cast<uint32_t>(sinOf(angle)), c.sinRaw);
    }
}

// The cosine rounds down and the sine up, both in double precision.
TEST_F(FixedTest, EveryTableEntryFollowsItsRule)
{
    for (int i = 0; i < 1024; ++i) {
        SCOPED_TRACE(i);
        const double turn = 2.0 * std::numbers::pi * i / 1024.0;
        // Rounding down shows at 768, where the computed cosine is a tiny negative number and the
        // entry is -1 instead of 0.
        EXPECT_EQ(cosTable[i], static_cast<Fixed>(std::floor(65536.0 * std::cos(turn))));
        // Negating a value that was rounded down gives one rounded up, so the sine at 512 is 1,
        // from the -1 of the cosine at 768. The modulo wraps the last quarter back to the start.
        EXPECT_EQ(sinTable[i], -cosTable[(i + 256) % 1024]);
        EXPECT_EQ(sinTable[i], static_cast<Fixed>(std::ceil(65536.0 * std::sin(turn))));
    }
}

TEST_F(FixedTest, LookupsIgnoreTheLowSixBitsOfTheAngle)
{
    EXPECT_EQ(cosOf(0x003F), 0x10000);
    EXPECT_EQ(cosOf(0x003F), cosOf(0));
    EXPECT_EQ(sinOf(0x4000), 0x10000);
    EXPECT_EQ(cosOf(0xC000), -1);
    EXPECT_EQ(sinOf(0x8000), 1);
    // Both angles give index 257 once the low six bits are dropped.
    EXPECT_EQ(sinOf(0x407F), sinOf(0x4040));
}

struct MulCase {
    Fixed a;
    Fixed b;
    Fixed product;
};

// The product is shifted right by 16 with its sign: -3 * 0x8000 is -1.5 units and becomes -2.
// 256.0 * 256.0 is 2^32 after the shift, of which the low 32 bits are 0.
TEST_F(FixedTest, MultiplyRoundsTowardMinusInfinityAndWraps)
{
    // clang-format off
    const MulCase cases[] = {
        {0x10000, 0x12345678, 0x12345678},
        {0x10000, -0x7FFFFFFF, -0x7FFFFFFF},
        {0x10000, INT32_MIN, INT32_MIN},
        {1, 1, 0},
        {-1, 1, -1},
        {0x8000, -0x10000, -0x8000},
        {0x18000, 0x18000, 0x24000},
        {-3, 0x8000, -2},
        // 32767.99 squared does not fit: the low 32 bits of the shifted product stay.
        {0x7FFFFFFF, 0x7FFFFFFF, static_cast<Fixed>(0xFFFF0000u)},
        {0x01000000, 0x01000000, 0},
    };
    // clang-format on
    for (const MulCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " * " << c.b);
        EXPECT_EQ(fixedMul(c.a, c.b), c.product);
        // Both forms of the multiplication must agree on every case, including those that wrap.
        EXPECT_EQ(fixedMulCalled(c.a, c.b), c.product);
    }
    // A product that does not fit is not counted; the counter belongs to division.
    EXPECT_EQ(divideOverflows, 0);
}

struct DivCase {
    Fixed a;
    Fixed b;
    Fixed quotient;
    // What a single division adds to the counter: 1 if it fails, otherwise 0.
    uint16_t overflows;
};

TEST_F(FixedTest, DivideTruncatesTowardZeroAndCountsFailures)
{
    // clang-format off
    const DivCase cases[] = {
        {-0x10000, 0x30000, -21845, 0},
        {0x10000, 0x30000, 21845, 0},
        {0x4000, 0x8000, 0x8000, 0},
        {0, 0, 0, 1},
        {0x12345, 0, 0, 1},
        {INT32_MIN, 0, 0, 1},
        {0x7FFF0000, 0x8000, 0, 1},   // 65534.0 does not fit
        {INT32_MIN, static_cast<Fixed>(0xFFFF0000u), 0, 1},   // -32768 / -1
        {INT32_MIN, 0x10000, INT32_MIN, 0},
        {0x7FFFFFFF, 0x10000, 0x7FFFFFFF, 0},
        {-7, 0x20000, -3, 0},
    };
    // clang-format on
    for (const DivCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " / " << c.b);
        divideOverflows = 0;
        // Truncation shows with -7 / 2.0, which is -3.5 units and gives -3. As a failure also
        // returns 0, just like 0 divided by a valid number, the counter is what tells them apart.
        EXPECT_EQ(fixedDiv(c.a, c.b), c.quotient);
        EXPECT_EQ(divideOverflows, c.overflows);
    }
}

TEST_F(FixedTest, OverflowCounterAddsUpAndWrapsAt65535)
{
    fixedDiv(1, 0);
    fixedDiv(2, 0);
    EXPECT_EQ(divideOverflows, 2);
    // A division that succeeds leaves the count as it is.
    fixedDiv(0x10000, 0x10000);
    EXPECT_EQ(divideOverflows, 2);
    divideOverflows = 65535;
    EXPECT_EQ(fixedDiv(5, 0), 0);
    EXPECT_EQ(divideOverflows, 0);
}

// Largest integer whose square does not exceed v. The floating-point root is only a first guess,
// and the two loops move it down or up until it is exact. The tests pass at most 2^46, so the
// squares stay far from overflowing.
uint64_t integerRoot(uint64_t v)
{
    auto r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r * r > v) {
        --r;
    }
    while ((r + 1) * (r + 1) <= v) {
        ++r;
    }
    return r;
}

TEST_F(FixedTest, SquareRootsAreExactInTheirRanges)
{
    const uint32_t checks[] = {0,       1,          2,          3,          0x10000,    0x20000,
                               0x40000, 0x12345678, 0x1FFFFFFF, 0x20000000, 0x3FFFFFFF, 0x40000000};
    // A fixed seed, so each run tries the same values.
    std::mt19937 random(7);
    std::vector<uint32_t> values(std::begin(checks), std::end(checks));
    for (int i = 0; i < 2000; ++i) {
        // The modulus is one more than the largest valid argument, so 0x40000000 itself can occur.
        values.push_back(random() % 0x40000001u);
    }
    for (uint32_t x : values) {
        SCOPED_TRACE(x);
        // The root of x / 2^16, scaled again by 2^16, is the integer root of x << 16: 0x40000
        // becomes 2^34, whose root is 0x20000.
        EXPECT_EQ(static_cast<uint32_t>(fixedSqrt(static_cast<Fixed>(x))),
                  integerRoot(static_cast<uint64_t>(x) << 16));
        // This variant is checked over half the range. Its argument has 15 fraction bits and its
        // result 16, hence the shift by 17: 0x8000 is 1.0 and gives 0x10000.
        if (x <= 0x20000000) {
            EXPECT_EQ(static_cast<uint32_t>(fixedSqrt15(static_cast<Fixed>(x))),
                      integerRoot(static_cast<uint64_t>(x) << 17));
        }
    }
    EXPECT_EQ(fixedSqrt(0x40000), 0x20000);   // sqrt(4.0) = 2.0
    EXPECT_EQ(fixedSqrt(0x10000), 0x10000);
}

TEST_F(FixedTest, SquaresAndAbsoluteValue)
{
    EXPECT_EQ(fixedSquare(0x18000), 0x24000);
    EXPECT_EQ(fixedSquare(-0x18000), 0x24000);
    EXPECT_EQ(fixedSquare(-1), 0);
    EXPECT_EQ(fixedSquare(0x01000000), 0);   // 256.0 squared wraps to 0 in 32 bits
    // Taken unsigned, -1 is 0xFFFFFFFF: its square shifted right 16 keeps 0xFFFE0000.
    EXPECT_EQ(static_cast<uint32_t>(fixedSquareUnsigned(-1)), 0xFFFE0000u);
    EXPECT_EQ(fixedSquareUnsigned(0x18000), 0x24000);
    EXPECT_EQ(fixedAbs(-5), 5);
    EXPECT_EQ(fixedAbs(5), 5);
    EXPECT_EQ(fixedAbs(0), 0);
    // The most negative value has no positive counterpart in 32 bits and comes back unchanged.
    EXPECT_EQ(fixedAbs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(divideOverflows, 0);
}

TEST_F(FixedTest, RoundingDivideRoundsHalvesUpAndCountsFailures)
{
    // clang-format off
    const DivCase cases[] = {
        {0x10000, 0x30000, 21845, 0},    // 0.333.. rounds down
        {0x20000, 0x30000, 43691, 0},    // 0.666.. rounds up
        {-0x20000, 0x30000, -43691, 0},
        {0x20000, -0x30000, -43691, 0},
        {-0x20000, -0x30000, 43691, 0},
        {1, 0x20000, 1, 0},              // exactly half rounds up
        {-1, 0x20000, -1, 0},
        {1, 3, 21845, 0},                // remainder 1 < 2
        {2, 3, 43691, 0},                // remainder 2 >= 2
        {INT32_MIN, 0x10000, INT32_MIN, 0},
        {0xFFFF, 1, static_cast<Fixed>(0xFFFF0000u), 0},   // fits unsigned, comes back as is
        {0x10000, 1, 0, 1},              // 2^32 is beyond 32 bits
        {0x7FFFFFFF, 1, 0, 1},
        {5, 0, 0, 1},
    };
    // clang-format on
    for (const DivCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " / " << c.b);
        divideOverflows = 0;
        // Rounding works on the magnitude, so half a unit gives 1 and minus half a unit gives -1.
        // The limit differs from fixedDiv: a positive quotient may use all 32 bits, so 0xFFFF / 1
        // returns the pattern 0xFFFF0000 and is not counted as a failure.
        EXPECT_EQ(fixedDivRounded(c.a, c.b), c.quotient);
        EXPECT_EQ(divideOverflows, c.overflows);
    }
}

TEST_F(FixedTest, DivideTrapHoldsVectorZeroForTheRun)
{
    // The handler found here has to be back in place after removal.
    const platform::InterruptHandler runTime = platform::getVector(0);
    ASSERT_NE(runTime, nullptr);
    installDivideTrap();
    EXPECT_EQ(platform::getVector(0), &divideTrap);
    removeDivideTrap();
    EXPECT_EQ(platform::getVector(0), runTime);
    // Removing the trap a second time must change nothing.
    removeDivideTrap();
    EXPECT_EQ(platform::getVector(0), runTime);
    // Called directly, the handler adds one to the counter, as a failed division does.
    divideTrap();
    EXPECT_EQ(divideOverflows, 1);
}

}   // namespace
