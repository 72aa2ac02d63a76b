/*
 * Produces repeatable random numbers and seamless noise from integer hashes. Random carries state
 * from one draw to the next, while the noise functions keep none, so pixels can be computed in any
 * order. tileNoise sums octaves of periodicNoise, which blends the four latticeValue results
 * around a point.
 */
#include "tools/noise.h"

#include <cmath>

namespace tools {

uint32_t Random::next()
{
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

double Random::unit()
{
    return next() / 4294967296.0;
}

// low must not be above high. Equal bounds give a span of 1 and return low, but still use up one
// draw.
int Random::range(int low, int high)
{
    const uint32_t span = static_cast<uint32_t>(high - low) + 1u;
    return low + static_cast<int>(next() % span);
}

double latticeValue(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h / 4294967296.0;
}

namespace {

int wrap(int value, int period)
{
    // The remainder takes the sign of value in C++, so -1 with period 4 gives -1 and is moved up
    // to 3.
    const int r = value % period;
    return r < 0 ? r + period : r;
}

// Quintic fade: flat at both ends, so the noise has no creases along the lattice lines.
double fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

}   // namespace

double periodicNoise(double x, double y, int periodX, int periodY, uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // Only the lattice indices are wrapped; the fractions below use the unwrapped floor, so x =
    // -0.25 blends cell periodX - 1 towards cell 0 at 0.75.
    const int x0 = wrap(static_cast<int>(fx), periodX);
    const int y0 = wrap(static_cast<int>(fy), periodY);
    const int x1 = wrap(x0 + 1, periodX);
    const int y1 = wrap(y0 + 1, periodY);
    const double tx = fade(x - fx);
    const double ty = fade(y - fy);
    const double top =
        latticeValue(x0, y0, seed) + (latticeValue(x1, y0, seed) - latticeValue(x0, y0, seed)) * tx;
    const double bottom =
        latticeValue(x0, y1, seed) + (latticeValue(x1, y1, seed) - latticeValue(x0, y1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// Three octaves weigh 1, 0.5 and 0.25, and dividing by their sum 1.75 restores the range. octaves
// must be at least 1, or the division is 0 by 0.
double tileNoise(double u, double v, int periodX, int periodY, int octaves, uint32_t seed)
{
    double sum = 0.0;
    double weight = 0.0;
    double amplitude = 1.0;
    for (int octave = 0; octave < octaves; ++octave) {
        const int px = periodX << octave;
        const int py = periodY << octave;
        sum +=
            amplitude * periodicNoise(u * px, v * py, px, py, seed + static_cast<uint32_t>(octave) * 7919u);
        weight += amplitude;
        amplitude *= 0.5;
    }
    return sum / weight;
}

double smoothStep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

double clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

}   // namespace tools
