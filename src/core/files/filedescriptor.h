#pragma once

#include <unistd.h>

// An open file descriptor that closes itself, so that every path out of a file operation,
// a throw included, closes what it opened.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    bool valid() const noexcept { return m_fd >= 0; }
    int get() const noexcept { return m_fd; }

    // Closes now and tells whether the system reported an error; not retried on EINTR, since
    // Linux has released the descriptor by then.
    bool close() noexcept
    {
        const int fd = release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    void reset() noexcept { close(); }

    int m_fd = -1;
};
