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

protected:
    // For a derived failure, whose own constructor takes the address of the place that raised it.
    Exception(const std::string& message, const void* throwAddress)
        : std::runtime_error(message), m_throwAddress(throwAddress)
    {
    }

private:
    const void* m_throwAddress;
};

// A deliberate, silent end of a command: the shell reports nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// The kinds of failure the program reports in its own words, each with one message text.
enum class Failure {
    OpenFile,       // a file could not be opened or read
    CreateFile,     // a file could not be created or written over
    StreamWrite,    // the bytes did not all reach the file
    Capacity,       // a text too large for this machine to hold
    OutOfMemory,    // an allocation failed
};

// The program's message text for `failure`; "%s" in it stands for the path.
constexpr const char* messageText(Failure failure) noexcept
{
    switch (failure) {
    case Failure::OpenFile: return "Cannot open file %s";
    case Failure::CreateFile: return "Cannot create file %s";
    case Failure::StreamWrite: return "Stream write error";
    case Failure::Capacity: return "Text exceeds memo capacity";
    case Failure::OutOfMemory: return "Out of memory";
    }
    return "";
}

// "Cannot open file %s" and the like: the program's messages with one path in them.
inline std::string formatMessage(const char* pattern, const std::string& argument)
{
    std::string text = pattern;
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// A failure of a file operation: what failed, on which path, and the system's errno (0 when
// the system reported none, as for a text too large), so that a test or a log can tell one
// cause from another while the user sees the program's message.
class FileError : public Exception {
public:
    [[gnu::noinline]] FileError(Failure failure, std::string path, int error)
        : Exception(formatMessage(messageText(failure), path), __builtin_return_address(0)), m_failure(failure), m_path(std::move(path)),
          m_error(error)
    {
    }

    Failure failure() const noexcept { return m_failure; }
    const std::string& path() const noexcept { return m_path; }
    int error() const noexcept { return m_error; }

private:
    Failure m_failure;
    std::string m_path;
    int m_error;
};
