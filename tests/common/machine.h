#pragma once
// The emulated PC a test runs the program's code on: a host on a virtual clock and the machine
// built on it. Build it before the program's device objects, so that they find it, and keep it
// until they are gone.

#include <utility>

#include "platform/machine.h"

namespace kit {

template <typename Host = platform::VirtualHost>
struct TestMachine {
    template <typename... HostArgs>
    explicit TestMachine(HostArgs&&... hostArgs) : host(std::forward<HostArgs>(hostArgs)...)
    { }

    Host host;
    platform::Machine machine{host};
};

}   // namespace kit
