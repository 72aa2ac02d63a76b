/*
 * Resolves the environment's setting to a kernel the processor can run and holds the one in use.
 * This happens once, during static initialization: the result stays fixed in startUp, and
 * activeKernel begins as a copy of it. selectKernel later replaces activeKernel alone. Both ways
 * pass through processorHas, and the fallback relies on the numeric order of Kernel.
 */
#include "render/kernels.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by the Kernel value, so the order must follow the enum's: avx2 is entry 2.
constexpr const char* kNames[] = {"plain", "sse41", "avx2", "avx512", "simd128"};

bool processorHas(Kernel kernel)
{
#if defined(__x86_64__)
    // The first call may come before the run-time library's own constructors.
    __builtin_cpu_init();
    switch (kernel) {
    case Kernel::Plain: return true;
    case Kernel::Sse41: return __builtin_cpu_supports("sse4.1");
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("fma") && __builtin_cpu_supports("popcnt");
    case Kernel::Avx512:
        return processorHas(Kernel::Avx2) && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    case Kernel::Simd128: return false;
    }
    return false;
#elif defined(__wasm_simd128__)
    return kernel == Kernel::Plain || kernel == Kernel::Simd128;
#else
    return kernel == Kernel::Plain;
#endif
}

// The start-up choice. An unknown name in the environment is a mistake the user wants to hear
// about, so it ends the program before anything runs on a kernel it did not ask for.
Kernel chooseAtStartUp()
{
    const char* error = nullptr;
    const std::optional<Kernel> kernel = kernelForSetting(std::getenv("VELMORA_KERNELS"), &error);
    if (!kernel) {
        std::fprintf(stderr, "VELMORA_KERNELS: %s\n", error);
        std::exit(2);
    }
    return *kernel;
}

// Must stay above activeKernel: variables of one file are initialized in order of definition, and
// activeKernel copies this one.
const Kernel startUp = chooseAtStartUp();

}   // namespace

Kernel activeKernel = startUp;

Kernel startUpKernel()
{
    return startUp;
}

const char* kernelName(Kernel kernel)
{
    return kNames[static_cast<uint8_t>(kernel)];
}

std::optional<Kernel> kernelNamed(std::string_view name)
{
    for (const Kernel kernel : kKernels) {
        if (name == kernelName(kernel)) {
            return kernel;
        }
    }
    return std::nullopt;
}

bool kernelAvailable(Kernel kernel)
{
    return processorHas(kernel);
}

Kernel bestKernel()
{
    Kernel best = Kernel::Plain;
    // The last kernel that passes wins, so kKernels has to run from narrowest to widest.
    for (const Kernel kernel : kKernels) {
        if (processorHas(kernel)) {
            best = kernel;
        }
    }
    return best;
}

bool selectKernel(Kernel kernel)
{
    if (!processorHas(kernel)) {
        return false;
    }
    activeKernel = kernel;
    return true;
}

std::optional<Kernel> kernelForSetting(const char* setting, const char** error)
{
    if (setting == nullptr || *setting == '\0') {
        return bestKernel();
    }
    const std::optional<Kernel> asked = kernelNamed(setting);
    if (!asked) {
        *error = "unknown kernel; the kernels are plain, sse41, avx2, avx512 and simd128";
        return std::nullopt;
    }
    Kernel kernel = *asked;
    // Goes down one enum value at a time and stops at Plain at the latest, which processorHas
    // accepts in every build, so the value cannot wrap below 0. Asked for simd128 on an x86
    // processor with AVX2 but no AVX-512, it goes 4, 3, 2 and runs avx2.
    while (!processorHas(kernel)) {
        kernel = static_cast<Kernel>(static_cast<uint8_t>(kernel) - 1);
    }
    if (kernel != *asked) {
        std::fprintf(stderr, "VELMORA_KERNELS: this processor cannot run %s; running %s\n",
                     kernelName(*asked), kernelName(kernel));
    }
    return kernel;
}
