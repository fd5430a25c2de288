#include "core/effectsfile.h"

#include "core/exception.h"
#include "directwrite.h"
#include "effectsfilereader.h"
#include "fileattributes.h"
#include "kernelfilesystems.h"
#include "piecewriter.h"
#include "core/memoryallowance.h"
#include "core/recoverycopy.h"
#include "replacementfile.h"
#include "savetarget.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

FileError cannotOpen(const std::string& path, int error = errno)
{
    return FileError(Failure::OpenFile, path, error);
}

FileError cannotCreate(const std::string& path, int error = errno)
{
    return FileError(Failure::CreateFile, path, error);
}

FileError streamWriteError(const std::string& path, int error = errno)
{
    return FileError(Failure::StreamWrite, path, error);
}

FileError exceedsCapacity(const std::string& path)
{
    return FileError(Failure::Capacity, path, 0);
}

// Takes a lock of `type` (F_RDLCK, F_WRLCK) on the whole file for as long as `fd` stays open,
// one that other programs' record locks (fcntl, lockf) conflict with, as flock's do with theirs.
// Where the kernel has no locks of the open file, it only asks whether another process holds
// a conflicting one: a classic record lock of our own would go at the first close of any
// descriptor of the file.
bool takeRecordLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &lock) != 0)
        return false;
    errno = EAGAIN;   // what taking a lock held by another process reports
    return lock.l_type == F_UNLCK;
}

// Both kinds of lock another program may hold, flock and record locks, checked and taken.
bool lockFile(int fd, bool exclusive)
{
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return false;
    return takeRecordLock(fd, exclusive ? F_WRLCK : F_RDLCK);
}

// The most a load may take: its block is made twice the file's size, for line breaks that are
// lone in the file and gain a byte each as they become CR LF.
std::uint64_t largestLoad()
{
    return memoryAllowance() / 2;
}

// Makes the text into `fd` from its start and returns how many bytes it wrote.
off_t writeMade(int fd, const MadeText& text, const std::string& path)
{
    off_t at = 0;
    text([&](std::span<const std::string_view> runs) { at = writePieces(fd, runs, at, path); });
    return at;
}

// The folder part and the name part of `path`.
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// `path` from the root, so that a record of it still names it from another folder.
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

// Rewrites the file itself, for a target that renaming would break. The whole new text goes to
// a recovery copy first and the room in the file is reserved, so that a full disk fails before
// a byte changes, and a failure or a kill after that leaves the complete text in the copy, which
// the next start reports.
void writeInPlace(int fd, const MadeText& text, const std::string& target, const std::string& path)
{
    const std::string file = absolutePath(target);
    const auto [folder, name] = splitPath(file);
    RecoveryCopy recovery;
    off_t size = 0;   // learnt from the copy, so that the text is made once for it
    const auto writeCopy = [&](int copy) {
        try {
            size = writeMade(copy, text, path);
            return true;
        } catch (const FileError& failure) {
            errno = failure.error();   // a full disk here may leave room in the state folder
            return false;
        }
    };
    if (!recovery.make(folder, name, file, writeCopy)) {
        const int error = errno;
        throw error == ENOSPC || error == EDQUOT || error == EIO ? streamWriteError(path, error)
                                                                 : cannotCreate(path, error);
    }
    if (size > 0) {
        int reserved;
        do
            reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
        while (reserved != 0 && errno == EINTR);
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            throw streamWriteError(path);
    }
    recovery.keep();
    const off_t written = writeMade(fd, text, path);
    if (::ftruncate(fd, written) != 0 || ::fdatasync(fd) != 0)
        throw streamWriteError(path);
    recovery.remove();
}

// The folder entry of a rename is durable only once the folder is synced. A filesystem that
// cannot sync a folder (EINVAL) keeps its entries its own way.
void syncFolder(const std::string& folder, const std::string& path)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid() && ::fsync(fd.get()) != 0 && errno != EINVAL)
        throw streamWriteError(path);
}

// The target as it is before the save, opened for writing without truncating it: that is the
// check that this process may write it, which holds also for root on a read-only mount or an
// immutable file. Invalid when there is no such file yet.
struct ExistingTarget {
    FileDescriptor fd;
    struct stat status {};
};

ExistingTarget openExistingTarget(const SaveTarget& target, const std::string& path)
{
    ExistingTarget existing;
    // Non-blocking, so that a FIFO without a reader fails at once instead of waiting for one.
    // The links on the way are followed already; one that appeared since is not.
    existing.fd = FileDescriptor(
        ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!existing.fd.valid()) {
        if (errno == ENOENT)
            return existing;
        throw cannotCreate(path);
    }
    if (::fstat(existing.fd.get(), &existing.status) != 0)
        throw cannotCreate(path);
    if (!S_ISREG(existing.status.st_mode) || onKernelFileSystem(existing.fd.get()))
        throw cannotCreate(path, EINVAL);
    // Another user's file in a shared folder such as /tmp, which they may have planted there.
    struct stat folder;
    if (::stat(target.folder.c_str(), &folder) != 0)
        throw cannotCreate(path);
    if (!mayWriteOver(folder, existing.status))
        throw cannotCreate(path, EACCES);
    // Held until the save is over, so that no other program that locks takes it meanwhile.
    if (!lockFile(existing.fd.get(), true))
        throw cannotCreate(path);
    return existing;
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

void writeEffectsFile(const std::string& path, std::string_view bytes)
{
    writeEffectsFile(path, std::span<const std::string_view>(&bytes, 1));
}

void writeEffectsFile(const std::string& path, std::span<const std::string_view> pieces)
{
    writeEffectsFile(path, [pieces](const RunWriter& write) { write(pieces); });
}

void writeEffectsFile(const std::string& path, const MadeText& text)
{
    const SaveTarget found = findSaveTarget(path);
    const std::string& target = found.path;
    const std::string& folder = found.folder;
    // The kernel's own files are no storage: refused before anything is written anywhere.
    if (onKernelFileSystem(folder))
        throw cannotCreate(path, EINVAL);
    ExistingTarget existing = openExistingTarget(found, path);
    const bool exists = existing.fd.valid();

    // Renaming over a file with more than one name would split it from its other names.
    if (exists && existing.status.st_nlink > 1) {
        writeInPlace(existing.fd.get(), text, target, path);
        return;
    }

    ReplacementFile::removeStale(folder);
    ReplacementFile replacement = ReplacementFile::create(folder, found.name, exists ? 0600 : 0666);
    if (!replacement.valid()) {
        // A folder that this process may not write, holding a file that it may.
        if (exists && (replacement.error() == EACCES || replacement.error() == EPERM)) {
            writeInPlace(existing.fd.get(), text, target, path);
            return;
        }
        throw cannotCreate(path, replacement.error());
    }
    // A file whose owner the replacement cannot take over is written where it is, so that it
    // stays its owner's.
    if (exists && !copyFileAttributes(existing.fd.get(), existing.status, replacement.fd())) {
        replacement.discard();
        writeInPlace(existing.fd.get(), text, target, path);
        return;
    }

    if (!writeDirect(replacement.fd(), text, path))
        writeMade(replacement.fd(), text, path);
    if (::fdatasync(replacement.fd()) != 0)
        throw streamWriteError(path);
    if (!replacement.renameOver(target))
        throw cannotCreate(path);   // errno from the link or the rename
    syncFolder(folder, path);
}

TextBuffer::Loaded readEffectsFile(const std::string& path, const std::atomic<bool>* cancelled,
                                   const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress,
                                   const Parallelism& parallelism)
{
    return readEffectsFile(EffectsFileReader(path), cancelled, progress, parallelism);
}

TextBuffer::Loaded readEffectsFile(const EffectsFileReader& reader, const std::atomic<bool>* cancelled,
                                   const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress,
                                   const Parallelism& parallelism, std::uint64_t from)
{
    from = std::min(from, reader.size());
    const std::uint64_t size = reader.size() - from;
    const auto readSpan = [&reader, from](TextBuffer::Offset at, char* into, std::size_t room) {
        return reader.readAt(from + at, into, room);
    };
    TextBuffer::Loaded loaded = TextBuffer::fromSpans(size, readSpan, cancelled, progress, parallelism.forLoadOf(size));
    if (reader.grew())
        loaded.markTruncated();
    return loaded;
}

bool loadEffectsFile(TextBuffer& text, const std::string& path)
{
    TextBuffer::Loaded loaded = readEffectsFile(path);
    if (text.holds(loaded))
        return false;
    text.takeLoaded(std::move(loaded));
    return true;
}

void writeEffectsFile(const std::string& path, const TextBuffer& text)
{
    std::vector<std::string_view> pieces;
    text.forEachPiece(0, text.size(), [&](std::string_view piece) {
        pieces.push_back(piece);
        return true;
    });
    writeEffectsFile(path, pieces);
}
