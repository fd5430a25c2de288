#include "directwrite.h"

#include "core/exception.h"
#include "core/hugepages.h"
#include "piecewriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The unit of a direct write's offset, length and memory: the largest logical block of the
// disks we meet.
constexpr std::size_t blockSize = 4096;
// Large enough that each write keeps the disk busy, small enough to stay in the cache.
constexpr std::size_t bufferSize = std::size_t(4) << 20;

// On huge pages: the kernel pins the buffer's pages for every write, and on 4 KB ones the
// writes of 100 MB took 0.06-0.09 s on our machines against 0.025 s.
class AlignedBuffer {
public:
    AlignedBuffer()
    {
        try {
            m_data = mapMemory(m_size);
        } catch (const std::bad_alloc&) {
            m_data = nullptr;
        }
    }
    ~AlignedBuffer() { unmapMemory(m_data, m_size); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    char* data() const noexcept { return m_data; }
    bool valid() const noexcept { return m_data != nullptr; }

private:
    std::size_t m_size = bufferSize;
    char* m_data = nullptr;
};

bool setDirect(int fd, bool direct)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

// The first direct write into the empty file, at its start: whether the file system refuses
// direct writes (EINVAL), told before any byte is in the file, or else how much it took, 0 where
// it failed otherwise (writePieces then tries again and tells why).
std::optional<std::size_t> firstWrite(int fd, const char* data, std::size_t size)
{
    ssize_t done;
    do
        done = ::pwrite(fd, data, size, 0);
    while (done < 0 && errno == EINTR);
    if (done < 0 && errno == EINVAL)
        return std::nullopt;
    return done < 0 ? 0 : std::size_t(done);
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
    bool refused = false;
    const auto flush = [&] {
        std::size_t done = 0;
        if (offset == 0) {
            const auto first = firstWrite(fd, buffer.data(), filled);
            if (!first) {
                refused = true;
                return;
            }
            done = *first;
        }
        const std::string_view rest(buffer.data() + done, filled - done);
        offset = writePieces(fd, std::span(&rest, 1), offset + off_t(done), path);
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
        throw FileError(Failure::StreamWrite, path, errno);
    if (refused)
        return std::nullopt;
    const std::string_view rest(buffer.data() + whole, tail);
    return writePieces(fd, std::span(&rest, 1), offset, path);
}
