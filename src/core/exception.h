#pragma once

#include <string>
#include <utility>
#include <stdexcept>

// A command's failure: carries the text the error box shows. Thrown where the failure is
// found, caught once, by the shell.
class Exception : public std::runtime_error {
public:
    // Not inlined, so that the return address is the place that raised the failure.
    [[gnu::noinline]] explicit Exception(const std::string& message)
        : std::runtime_error(message), m_throwAddress(__builtin_return_address(0))
    {
    }

    // Where the failure was raised, for the start-up failure report.
    const void* throwAddress() const noexcept { return m_throwAddress; }

private:
    const void* m_throwAddress;
};

// A deliberate, silent end of a command: the shell reports nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// "Cannot open file %s" and the like: the program's messages with one path in them.
inline std::string formatMessage(const char* pattern, const std::string& argument)
{
    std::string text = pattern;
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}
