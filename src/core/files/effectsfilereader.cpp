#include "effectsfilereader.h"

#include "core/exception.h"
#include "core/memoryallowance.h"
#include "filelock.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileError cannotOpen(const std::string& path, int error = errno)
{
    return FileError(Failure::OpenFile, path, error);
}

FileError exceedsCapacity(const std::string& path)
{
    return FileError(Failure::Capacity, path, 0);
}

// The most a load may take: its block is made twice the file's size, for line breaks that are
// lone in the file and gain a byte each as they become CR LF.
std::uint64_t largestLoad()
{
    return memoryAllowance() / 2;
}

} // namespace

EffectsFileReader::EffectsFileReader(const std::string& path) : m_path(path)
{
    // Non-blocking, so that a FIFO without a writer is refused at once instead of waited for.
    m_fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!m_fd.valid() || ::fstat(m_fd.get(), &status) != 0)
        throw cannotOpen(path);
    if (!S_ISREG(status.st_mode))
        throw cannotOpen(path, EINVAL);
    // Fails while another program holds the file locked for writing; released by the close.
    if (!lockFile(m_fd.get(), false))
        throw cannotOpen(path);
    const std::uint64_t limit = largestLoad();
    if (status.st_size == 0) {
        readWhole(limit);
        return;
    }
    m_size = std::uint64_t(status.st_size);
    if (m_size > limit || m_size > std::numeric_limits<std::size_t>::max())
        throw exceedsCapacity(path);
}

void EffectsFileReader::readWhole(std::uint64_t limit)
{
    // The text may grow to one byte beyond the limit, so that the read that gets that byte tells
    // that the file holds too much, and no read goes further.
    for (;;) {
        const std::size_t used = m_whole.size();
        m_whole.resize(std::size_t(std::min<std::uint64_t>(limit + 1, std::max<std::size_t>(2 * used, 4096))));
        const ssize_t got = ::read(m_fd.get(), m_whole.data() + used, m_whole.size() - used);
        m_whole.resize(used + std::size_t(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno != EINTR)
            throw cannotOpen(m_path);
        if (got == 0)
            break;
        if (m_whole.size() > limit)
            throw exceedsCapacity(m_path);
    }
    m_size = m_whole.size();
}

// Up to `max` bytes from `at` on: from the text read whole where there is one, else by
// `readSome(into, count, got)`, one read call of at most `count` bytes after `got` came, repeated
// after an interrupt or a short read until the bytes are in or the file ends.
template <typename ReadSome>
std::size_t EffectsFileReader::readAt(std::uint64_t at, char* into, std::size_t max, ReadSome&& readSome) const
{
    // Clamped first: a pointer `at` bytes into the text read whole may lie past its end.
    const std::uint64_t from = std::min(at, m_size);
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(max, m_size - from));
    if (!m_whole.empty()) {
        std::copy_n(m_whole.data() + from, wanted, into);
        return wanted;
    }
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t done = readSome(into + got, wanted - got, got);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            throw cannotOpen(m_path);
        if (done == 0)
            break;   // cut meanwhile
        got += std::size_t(done);
    }
    return got;
}

std::size_t EffectsFileReader::read(char* into, std::size_t max)
{
    const std::size_t got = readAt(m_done, into, max, [this](char* at, std::size_t count, std::size_t) {
        return ::read(m_fd.get(), at, count);
    });
    m_done += got;
    return got;
}

std::size_t EffectsFileReader::readAt(std::uint64_t at, char* into, std::size_t max) const
{
    return readAt(at, into, max, [this, at](char* to, std::size_t count, std::size_t got) {
        return ::pread(m_fd.get(), to, count, off_t(at + got));
    });
}

bool EffectsFileReader::grew() const
{
    char probe;
    ssize_t got;
    do
        got = ::pread(m_fd.get(), &probe, 1, off_t(m_size));
    while (got < 0 && errno == EINTR);
    return got > 0;
}

TextBuffer::Loaded readEffectsFile(const EffectsFileReader& reader, const std::atomic<bool>* cancelled,
                                   const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress,
                                   const Parallelism& parallelism, std::uint64_t from)
{
    from = std::min(from, reader.size());
    const std::uint64_t size = reader.size() - from;
    const auto readSpan = [&reader, from](TextBuffer::Offset at, char* into, std::size_t max) {
        return reader.readAt(from + at, into, max);
    };
    TextBuffer::Loaded loaded = TextBuffer::fromSpans(size, readSpan, cancelled, progress, parallelism.forLoadOf(size));
    if (reader.grew())
        loaded.markTruncated();
    return loaded;
}
