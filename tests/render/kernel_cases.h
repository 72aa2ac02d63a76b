#pragma once
// Test cases run once with each kernel of the column renderer (render/kernels.h). A kernel this
// processor cannot run is skipped by name; the kernel active before is put back after each case.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "render/kernels.h"

namespace kit {

// Makes the kernel active for the scope, where the processor has it (skip() is true where not).
class KernelScope {
public:
    explicit KernelScope(Kernel kernel) : before(activeKernel), available(selectKernel(kernel)) { }
    ~KernelScope() { selectKernel(before); }
    KernelScope(const KernelScope&) = delete;
    KernelScope& operator=(const KernelScope&) = delete;
    bool skip() const { return !available; }

private:
    Kernel before;
    bool available;
};

// The message of a case skipped for want of the kernel.
inline std::string lacking(Kernel kernel)
{
    return std::string("this processor has no ") + kernelName(kernel) + " kernel";
}

inline std::string kernelCaseName(const testing::TestParamInfo<Kernel>& info)
{
    return kernelName(info.param);
}

}   // namespace kit

// gtest prints a kernel by its name.
inline void PrintTo(Kernel kernel, std::ostream* out)
{
    *out << kernelName(kernel);
}
