/*
 * Collects standard error around a body of code and turns a ProgramExit into a plain result; a
 * flag keeps one capture from being collected twice.
 */
#include "tests/common/program.h"

#include "platform/pc.h"

namespace kit {

StderrCapture::StderrCapture()
{
    testing::internal::CaptureStderr();
}

StderrCapture::~StderrCapture()
{
    if (capturing_) {
        static_cast<void>(take());
    }
}

std::string StderrCapture::take()
{
    capturing_ = false;
    return testing::internal::GetCapturedStderr();
}

Exit catchExit(const std::function<void()>& body)
{
    Exit result;
    StderrCapture err;
    // Other exception types pass through; err's destructor then ends the capture.
    try {
        body();
    } catch (const platform::ProgramExit& e) {
        result.ended = true;
        result.status = e.status;
        result.abnormal = e.abnormal;
    }
    result.stderrText = err.take();
    return result;
}

}   // namespace kit
