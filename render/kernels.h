#pragma once
// The instruction-set paths of the column renderer, each a named kernel. One is chosen at
// start-up: the widest this processor has, or the one the environment variable VELMORA_KERNELS
// names (plain, sse41, avx2, avx512, simd128), which tests and benchmarks use to run the others.
// "plain" is the portable loops alone, as every processor runs them.

#include <cstdint>
#include <optional>
#include <string_view>

enum class Kernel : uint8_t {
    Plain,
    Sse41,     // x86: the magnified wall rows by a byte shuffle
    Avx2,      // x86: the same, 64-row lookups in two halves, floor and sky offsets eight lanes wide
    Avx512,    // x86 with AVX-512 VBMI: 64-row lookups in one permute, offsets sixteen lanes wide
    Simd128,   // the browser build's WebAssembly SIMD (render/kernels_wasm.h); no x86 kernel
};

inline constexpr Kernel kKernels[] = {Kernel::Plain, Kernel::Sse41, Kernel::Avx2, Kernel::Avx512,
                                      Kernel::Simd128};

// The kernel the drawers and the floor caster run now. Read on every column; set only through
// selectKernel.
extern Kernel activeKernel;

const char* kernelName(Kernel kernel);
std::optional<Kernel> kernelNamed(std::string_view name);
// Whether this processor (and this build) can run the kernel. Plain always.
bool kernelAvailable(Kernel kernel);
// The widest kernel available.
Kernel bestKernel();
// The kernel chosen at start-up, which resetProgramState (app/reset.h) makes the active one again.
Kernel startUpKernel();
// Makes the kernel the active one; false, changing nothing, when it is not available.
bool selectKernel(Kernel kernel);

// The kernel a value of VELMORA_KERNELS asks for: null or empty gives the best available; a
// name this processor cannot run gives the widest it can below that. An unknown name gives no
// kernel, with the message to report in *error.
std::optional<Kernel> kernelForSetting(const char* setting, const char** error);

// Whether the active kernel is at least the given one.
inline bool kernelAtLeast(Kernel kernel)
{
    return static_cast<uint8_t>(activeKernel) >= static_cast<uint8_t>(kernel);
}
