#pragma once
// Running the program's code in a test: its global state put back to the start values around
// each test, what it writes on standard error, and the ends it takes (dosExit and the abnormal
// end throw platform::ProgramExit).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/reset.h"
#include "tests/common/machine.h"

namespace kit {

// Standard error from construction to take() (or to destruction).
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string take();

private:
    bool capturing_ = true;
};

struct Exit {
    bool ended = false;   // the body ended the program rather than returning
    int status = -1;
    bool abnormal = false;
    std::string stderrText;
};

// Runs body and says whether and how it ended the program, and what it wrote on standard error.
Exit catchExit(const std::function<void()>& body);

// A fixture for tests of the program: its state at the start values before and after every
// test, on a machine of its own whose host is a Host.
template <typename Host = platform::VirtualHost>
class ProgramTestOn : public ::testing::Test {
protected:
    ProgramTestOn() { resetProgramState(); }
    ~ProgramTestOn() override { resetProgramState(); }

    TestMachine<Host> rig;
    Host& host = rig.host;
    platform::Machine& machine = rig.machine;
};
using ProgramTest = ProgramTestOn<>;

}   // namespace kit
