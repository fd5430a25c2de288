#include "directwrite.h"

#include "core/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The unit of a direct write's offset, length and memory: the largest logical block of the
// disks we meet.
constexpr std::size_t blockSize = 4096;
// Large enough that each write keeps the disk busy, small enough to stay in the cache.
constexpr std::size_t bufferSize = std::size_t(4) << 20;

constexpr std::size_t hugePage = std::size_t(2) << 20;

// On huge pages: the kernel pins the buffer's pages for every write, and on 4 KB ones the
// writes of 100 MB took 0.06-0.09 s on our machines against 0.025 s.
class AlignedBuffer {
public:
    AlignedBuffer()
    {
        void* address = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED)
            return;
        m_start = static_cast<char*>(address);
        m_data = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_start) + hugePage - 1) & ~(hugePage - 1));
        ::madvise(m_data, bufferSize, MADV_HUGEPAGE);
    }
    ~AlignedBuffer()
    {
        if (m_start)
            ::munmap(m_start, m_mapped);
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    char* data() const noexcept { return m_data; }
    bool valid() const noexcept { return m_start != nullptr; }

private:
    std::size_t m_mapped = bufferSize + hugePage;
    char* m_start = nullptr;
    char* m_data = nullptr;
};

bool setDirect(int fd, bool direct)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

FileError streamWriteError(const std::string& path, int error)
{
    return FileError(Failure::StreamWrite, path, error);
}

// All of [data, data + size) at `offset`, resuming where a short write stopped.
void writeAll(int fd, const char* data, std::size_t size, off_t offset, const std::string& path)
{
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw streamWriteError(path, done == 0 ? ENOSPC : errno);
        data += done;
        size -= std::size_t(done);
        offset += done;
    }
}

} // namespace

std::optional<off_t> writeDirect(int fd, const MadeText& text, const std::string& path)
{
    // Where the process has no room for the buffer, the text goes the buffered way, which
    // needs none.
    AlignedBuffer buffer;
    if (!buffer.valid() || !setDirect(fd, true))
        return std::nullopt;
    std::size_t filled = 0;
    off_t offset = 0;
    // A file system may take the flag and refuse the writes (EINVAL): the first one tells,
    // before any byte is in the file.
    bool refused = false;
    const auto flush = [&] {
        if (offset == 0) {
            ssize_t done;
            do
                done = ::pwrite(fd, buffer.data(), filled, 0);
            while (done < 0 && errno == EINTR);
            if (done < 0 && errno == EINVAL) {
                refused = true;
                return;
            }
            if (done <= 0)
                throw streamWriteError(path, done == 0 ? ENOSPC : errno);
            writeAll(fd, buffer.data() + done, filled - std::size_t(done), done, path);
        } else {
            writeAll(fd, buffer.data(), filled, offset, path);
        }
        offset += off_t(filled);
        filled = 0;
    };
    text([&](std::span<const std::string_view> runs) {
        for (std::string_view run : runs) {
            while (!run.empty() && !refused) {
                const std::size_t taken = std::min(run.size(), bufferSize - filled);
                std::memcpy(buffer.data() + filled, run.data(), taken);
                filled += taken;
                run.remove_prefix(taken);
                if (filled == bufferSize)
                    flush();
            }
        }
    });
    // The blocks that are whole go as they are; the rest through the page cache.
    const std::size_t whole = refused ? 0 : filled / blockSize * blockSize;
    const std::size_t tail = filled - whole;
    if (whole > 0) {
        filled = whole;
        flush();
    }
    if (!setDirect(fd, false))
        throw streamWriteError(path, errno);
    if (refused)
        return std::nullopt;
    writeAll(fd, buffer.data() + whole, tail, offset, path);
    return offset + off_t(tail);
}
