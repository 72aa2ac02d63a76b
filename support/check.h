#pragma once
// The run-time's assertion: the message on the error stream, then the abnormal end with the
// hooked vectors put back (exit code 3).

#define VELMORA_ASSERT(condition, expressionText, file, line)                                                \
    ((condition) ? static_cast<void>(0) : assertionFailed(expressionText, file, line))

[[noreturn]] void assertionFailed(const char* expression, const char* file, int line);
