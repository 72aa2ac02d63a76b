/*
 * Value readers for the rows of an option table, with the ranking of commands and the version
 * text. Each reader that fills into writes it only once the value is accepted; otherwise it
 * returns false with a reason in why, which parseOptions appends to the option and its value.
 */
#include "host/shared/option_table.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/version.h"

namespace host {

namespace option {

std::optional<bool> yesNo(const char* value)
{
    // The match is exact, so "Yes" is refused. value must not be null; flag() deals with that case
    // before it calls here.
    const std::string v = value;
    if (v == "yes" || v == "on" || v == "true" || v == "1") {
        return true;
    }
    if (v == "no" || v == "off" || v == "false" || v == "0") {
        return false;
    }
    return std::nullopt;
}

bool folder(const char* value, std::optional<std::string>& into, std::string& why)
{
    if (*value == '\0') {
        why = "is not a folder's name";
        return false;
    }
    into = value;
    return true;
}

bool flag(const char* value, bool& into, std::string& why)
{
    if (value == nullptr) {
        into = true;
        return true;
    }
    const std::optional<bool> v = yesNo(value);
    if (!v.has_value()) {
        why = "is neither yes nor no";
        return false;
    }
    into = *v;
    return true;
}

bool number(const char* value, unsigned long minimum, unsigned long maximum, unsigned long& into,
            std::string& why)
{
    const std::string v = value;
    unsigned long n = 0;
    // Twenty digits would overflow before the bound is checked; no bound here needs them.
    bool plain = !v.empty() && v.size() <= 19 && v.find_first_not_of("0123456789") == std::string::npos;
    // Leading zeros are accepted: "007" gives 7. Text that is not plain stays unconverted and is
    // refused below whatever the bounds are.
    if (plain) {
        for (const char c : v) {
            n = n * 10 + static_cast<unsigned long>(c - '0');
        }
    }
    if (!plain || n < minimum || n > maximum) {
        why = "is not a number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
        return false;
    }
    into = n;
    return true;
}

bool factor(const char* value, double maximum, double& into, std::string& why)
{
    char* end = nullptr;
    // strtod sets errno only on failure, so an older error left there would be taken for this
    // call's.
    errno = 0;
    const double v = std::strtod(value, &end);
    // strtod also reads "inf", "nan" and hexadecimal; only a plain positive factor is one.
    const bool plain =
        *value != '\0' && std::string(value).find_first_not_of("0123456789.") == std::string::npos;
    // A value below the normal doubles comes with ERANGE, but read to the nearest one all the same.
    const bool read = errno == 0 || (errno == ERANGE && v > 0.0);
    // The character check lets "1.2.3" through, but strtod stops at the second point and *end
    // refuses it. A value too large comes back infinite with ERANGE, which isfinite refuses.
    if (!plain || !read || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > maximum) {
        char text[64];
        std::snprintf(text, sizeof text, "is not a factor above 0 and at most %g", maximum);
        why = text;
        return false;
    }
    into = v;
    return true;
}

const char* yes(bool b)
{
    return b ? "yes" : "no";
}

// parseOptions replaces its action only by one of higher rank, so --version and --help together
// give Help in either order.
int rank(Action action)
{
    switch (action) {
    case Action::Help: return 4;
    case Action::Version: return 3;
    case Action::PrintConfig: return 2;
    case Action::SaveConfig: return 1;
    case Action::Run:
    case Action::Error: return 0;
    }
    return 0;
}

ParseResult error(std::string message)
{
    ParseResult result;
    result.action = Action::Error;
    result.message = std::move(message);
    return result;
}

}   // namespace option

std::string programVersion()
{
    return kVelmoraVersion;
}

std::string versionLineOf(const char* program)
{
    return std::string(program) + " " + programVersion() + "\n";
}

}   // namespace host
