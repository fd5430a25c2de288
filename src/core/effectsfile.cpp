#include "effectsfile.h"

#include "exception.h"
#include "filedescriptor.h"
#include "fileattributes.h"
#include "hugepages.h"
#include "replacementfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Exception cannotOpen(const std::string& path)
{
    return Exception(formatMessage("Cannot open file %s", path));
}

Exception cannotCreate(const std::string& path)
{
    return Exception(formatMessage("Cannot create file %s", path));
}

Exception streamWriteError()
{
    return Exception("Stream write error");
}

Exception exceedsCapacity()
{
    return Exception("Text exceeds memo capacity");
}

// Makes `bytes` hold `size` bytes, on huge pages where it is large.
void resizeBuffer(std::string& bytes, std::size_t size)
{
    bytes.reserve(size);
    adviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(size);
}

// Reads on until the end of the file, into `bytes` as far as it reaches and beyond it when the
// file turns out longer: its size may be reported as 0 (a /proc file) or it may have grown.
// Returns how many bytes it read.
std::size_t readToEnd(int fd, std::string& bytes, std::size_t capacity, const std::string& path)
{
    // One byte more than the text may hold, so that the read that fills it tells too much.
    const std::size_t limit = capacity < bytes.max_size() ? capacity + 1 : bytes.max_size();
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used >= limit)
                throw exceedsCapacity();
            resizeBuffer(bytes, std::min(limit, std::max<std::size_t>(2 * used, 4096)));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw cannotOpen(path);
        if (got == 0)
            return used;
        used += std::size_t(got);
    }
}

void writeAll(int fd, std::string_view bytes, off_t offset, bool positioned)
{
    while (!bytes.empty()) {
        const ssize_t done = positioned ? ::pwrite(fd, bytes.data(), bytes.size(), offset)
                                        : ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw streamWriteError();
        bytes.remove_prefix(std::size_t(done));
        offset += done;
    }
}

// The folder part and the name part of `path`.
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file that `path` names once every symbolic link on the way is followed; it may not exist
// yet (a link to a file still to be made). Not realpath(): that fails on a name that does not
// exist.
std::string followSymlinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || std::size_t(length) == sizeof link)
            return path;   // not a link (or one too long to be a path)
        const std::string_view linked(link, std::size_t(length));
        path = linked.front() == '/' ? std::string(linked) : splitPath(path).first + "/" + std::string(linked);
    }
    return path;   // a loop: opening it reports the failure
}

// Rewrites the file itself, for a target that renaming would break. The space comes first, so
// that a full disk fails before a byte changes; what a failure later leaves is the one risk of
// this road.
void writeInPlace(int fd, std::string_view bytes)
{
    if (!bytes.empty()) {
        int reserved;
        do
            reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size()));
        while (reserved != 0 && errno == EINTR);
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            throw streamWriteError();
    }
    writeAll(fd, bytes, 0, true);
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fdatasync(fd) != 0)
        throw streamWriteError();
}

// The folder entry of a rename is durable only once the folder is synced. A filesystem that
// cannot sync a folder (EINVAL) keeps its entries its own way.
void syncFolder(const std::string& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid() && ::fsync(fd.get()) != 0 && errno != EINVAL)
        throw streamWriteError();
}

// The target as it is before the save, opened for writing without truncating it: that is the
// check that this process may write it, which holds also for root on a read-only mount or an
// immutable file. Invalid when there is no such file yet.
struct ExistingTarget {
    FileDescriptor fd;
    struct stat status {};
};

ExistingTarget openExistingTarget(const std::string& target, const std::string& path)
{
    ExistingTarget existing;
    // Non-blocking, so that a FIFO without a reader fails at once instead of waiting for one.
    existing.fd = FileDescriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!existing.fd.valid()) {
        if (errno == ENOENT)
            return existing;
        throw cannotCreate(path);
    }
    if (::fstat(existing.fd.get(), &existing.status) != 0 || !S_ISREG(existing.status.st_mode))
        throw cannotCreate(path);
    // Held until the save is over, so that no other program that locks takes it meanwhile.
    if (::flock(existing.fd.get(), LOCK_EX | LOCK_NB) != 0)
        throw cannotCreate(path);
    return existing;
}

} // namespace

std::string readEffectsFile(const std::string& path, std::size_t capacity)
{
    // Non-blocking, so that a FIFO without a writer is refused at once instead of waited for.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw cannotOpen(path);
    // Fails while another program holds the file locked for writing; released by the close.
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        throw cannotOpen(path);
    if (std::uintmax_t(status.st_size) > capacity)
        throw exceedsCapacity();

    // The byte beyond the size gives the read that meets the end room, so the common case reads
    // the file with one request and meets the end with the next, without growing the text.
    std::string bytes;
    resizeBuffer(bytes, std::size_t(status.st_size) + 1);
    bytes.resize(readToEnd(fd.get(), bytes, capacity, path));
    return bytes;
}

void writeEffectsFile(const std::string& path, std::string_view bytes)
{
    const std::string target = followSymlinks(path);
    const auto [folder, name] = splitPath(target);
    if (name.empty())
        throw cannotCreate(path);
    ExistingTarget existing = openExistingTarget(target, path);
    const bool exists = existing.fd.valid();

    // Renaming over a file with more than one name would split it from its other names.
    if (exists && existing.status.st_nlink > 1) {
        writeInPlace(existing.fd.get(), bytes);
        return;
    }

    ReplacementFile replacement = ReplacementFile::create(folder, name, exists ? 0600 : 0666);
    if (!replacement.valid()) {
        // A folder that this process may not write, holding a file that it may.
        if (exists && (replacement.error() == EACCES || replacement.error() == EPERM)) {
            writeInPlace(existing.fd.get(), bytes);
            return;
        }
        throw cannotCreate(path);
    }
    // A file whose owner the replacement cannot take over is written where it is, so that it
    // stays its owner's.
    if (exists && !copyFileAttributes(existing.fd.get(), existing.status, replacement.fd())) {
        replacement.discard();
        writeInPlace(existing.fd.get(), bytes);
        return;
    }

    writeAll(replacement.fd(), bytes, 0, false);
    if (::fdatasync(replacement.fd()) != 0 || !replacement.close())
        throw streamWriteError();
    if (!replacement.renameOver(target))
        throw cannotCreate(path);
    syncFolder(folder);
}
