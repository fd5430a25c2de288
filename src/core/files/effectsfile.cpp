#include "core/effectsfile.h"

#include "core/exception.h"
#include "directwrite.h"
#include "effectsfilereader.h"
#include "filelock.h"
#include "fileattributes.h"
#include "kernelfilesystems.h"
#include "piecewriter.h"
#include "core/recoverycopy.h"
#include "replacementfile.h"
#include "savetarget.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

FileError cannotCreate(const std::string& path, int error = errno)
{
    return FileError(Failure::CreateFile, path, error);
}

FileError streamWriteError(const std::string& path, int error = errno)
{
    return FileError(Failure::StreamWrite, path, error);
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
