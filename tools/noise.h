#pragma once
// Deterministic pseudo-random numbers and periodic value noise for the procedural pictures.
// Everything here is integer hashing and plain double arithmetic, so a picture comes out
// byte for byte the same on every run.

#include <cstdint>

namespace tools {

// SplitMix64: small, well mixed, and fixed by its seed.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed) { }

    uint32_t next();
    double unit();                  // uniform in [0, 1)
    int range(int low, int high);   // uniform in low .. high, both included

private:
    uint64_t state = 0;
};

// A value in [0, 1) for each lattice point (x, y), fixed by the seed.
double latticeValue(int32_t x, int32_t y, uint32_t seed);

// Smoothly interpolated lattice values at (x, y), in lattice cells; the lattice repeats every
// periodX cells across and periodY cells down, so the noise wraps at whole periods. Result in [0, 1].
double periodicNoise(double x, double y, int periodX, int periodY, uint32_t seed);

// Octaves of periodicNoise at doubling frequency and halving amplitude over one tile: u and v
// run across the tile in [0, 1) and the first octave has periodX by periodY cells on it, so the
// sum repeats exactly once per tile in both directions. Normalised to [0, 1].
double tileNoise(double u, double v, int periodX, int periodY, int octaves, uint32_t seed);

double smoothStep(double edge0, double edge1, double x);
double clamp01(double x);

}   // namespace tools
