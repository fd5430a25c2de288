#include "core/recoverycopy.h"

#include "fittingname.h"
#include "replacementfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* recordSuffix = ".recovery";

constexpr std::size_t randomDigits = 8;

// A record names the file and its copy, two paths from the root, with a zero byte between them:
// anything larger is no record of ours.
constexpr std::size_t largestRecord = 2 * PATH_MAX;

// A name in `folder` that nothing has yet: `stem` (shortened to fit, see fittingName), eight
// random hex digits and `suffix`. Empty, with errno set, when the folder cannot tell: any
// failure but the name's being taken ends the search.
std::string freshName(const std::string& folder, const std::string& stem, const std::string& suffix)
{
    const std::string start = folder + "/" + fittingName(stem, randomDigits + suffix.size());
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(entropy()));
        std::string path = start + digits + suffix;
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0)
            continue;
        if (errno == ENOENT)
            return path;
        return {};
    }
    errno = EEXIST;
    return {};
}

bool syncFolder(const std::string& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

// Makes `folder` and the folders above it that are missing, for this user alone.
bool makeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string recordFolder()
{
    return stateFolder() + "/unfinished-saves";
}

// The records' folder is an entry of the state folder like any other: where it is no folder, a
// link even to one, it is no folder of ours and goes, so that nothing a link leads to outside the
// state folder is read, written or removed as records.
void removeUnlessFolder(const std::string& folder)
{
    struct stat status;
    if (::lstat(folder.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        ::unlink(folder.c_str());
}

// Writes what `write` writes durably under a fresh name in `folder` (see freshName); the path,
// or an empty text with errno set.
std::string writeDurably(const std::string& folder, const std::string& stem, const std::string& suffix,
                         const std::function<bool(int fd)>& write)
{
    ReplacementFile file = ReplacementFile::create(folder, stem, 0600);
    if (!file.valid()) {
        errno = file.error();
        return {};
    }
    if (!write(file.fd()) || ::fdatasync(file.fd()) != 0)
        return {};
    std::string path = freshName(folder, stem, suffix);
    if (path.empty() || !file.renameOver(path) || !syncFolder(folder))
        return {};
    return path;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += std::size_t(wrote);
    }
    return true;
}

// Whether a save in another process holds `file` now: it keeps it locked until it is done. The
// path comes from a record, so nothing but a plain file is opened.
bool beingSaved(const std::string& file)
{
    struct stat status;
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return fd.valid() && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The text of the record `name` in the folder `folderFd`, which may hold anything: nothing when
// it is no plain file (a link is not followed, a FIFO not waited for) or larger than a record.
std::optional<std::string> readRecord(int folderFd, const char* name)
{
    const FileDescriptor fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > off_t(largestRecord))
        return std::nullopt;
    // One byte more than a record may have, so that a file grown since the fstat is seen.
    std::string text(largestRecord + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t done = ::read(fd.get(), text.data() + got, text.size() - got);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return std::nullopt;
        if (done == 0)
            break;
        got += std::size_t(done);
    }
    if (got > largestRecord)
        return std::nullopt;
    text.resize(got);
    return text;
}

// The file and the copy a record names: two paths from the root, a zero byte between them.
std::optional<PendingRecovery> parseRecord(const std::string& text)
{
    const auto zero = text.find('\0');
    if (zero == std::string::npos || text.find('\0', zero + 1) != std::string::npos)
        return std::nullopt;
    PendingRecovery recovery;
    recovery.file = text.substr(0, zero);
    recovery.copy = text.substr(zero + 1);
    if (recovery.file.size() < 2 || recovery.file.front() != '/' || recovery.copy.size() < 2
        || recovery.copy.front() != '/')
        return std::nullopt;
    return recovery;
}

} // namespace

std::string stateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/quillstone";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user ? user->pw_dir : "/";
    }
    return std::string(home) + "/.local/state/quillstone";
}

bool RecoveryCopy::make(const std::string& folder, const std::string& name, const std::string& target,
                        const std::function<bool(int fd)>& write)
{
    // The name shortened first, so that a copy of a file of a long name still says what it is.
    const std::string mark = ".recovery-";
    const std::string stem = fittingName(name, mark.size() + randomDigits) + mark;
    m_copy = writeDurably(folder, stem, "", write);
    // A folder this process may not write, or one on a full disk: the state folder may have room.
    if (m_copy.empty() && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT)) {
        const std::string state = stateFolder();
        if (!makeFolders(state))
            return false;
        m_copy = writeDurably(state, stem, "", write);
    }
    if (m_copy.empty())
        return false;
    // Without a record (no state folder to be had) the copy still holds the text beside the
    // file; only the next start cannot tell of it.
    removeUnlessFolder(recordFolder());
    if (makeFolders(recordFolder())) {
        const std::string record = target + '\0' + m_copy;
        m_record = writeDurably(recordFolder(), "save-", recordSuffix, [&](int fd) { return writeAll(fd, record); });
    }
    return true;
}

RecoveryCopy::~RecoveryCopy()
{
    if (!m_keep)
        remove();
}

void RecoveryCopy::remove() noexcept
{
    // The copy first: a record without its copy is dropped at the next start, while a copy
    // without its record would lie there unseen.
    if (!m_copy.empty())
        ::unlink(m_copy.c_str());
    if (!m_record.empty())
        ::unlink(m_record.c_str());
    m_copy.clear();
    m_record.clear();
}

std::vector<PendingRecovery> pendingRecoveries()
{
    const std::string folder = recordFolder();
    removeUnlessFolder(folder);
    // What a kill left while a copy or a record was still being written.
    ReplacementFile::removeStale(stateFolder());
    ReplacementFile::removeStale(folder);
    std::vector<PendingRecovery> found;
    // Not through a link put there since: that is for the next start to remove.
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* entries = opened >= 0 ? ::fdopendir(opened) : nullptr;
    if (!entries) {
        if (opened >= 0)
            ::close(opened);
        return found;
    }
    const int folderFd = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        const std::string suffix = recordSuffix;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::optional<std::string> text = readRecord(folderFd, entry->d_name);
        std::optional<PendingRecovery> recovery = text ? parseRecord(*text) : std::nullopt;
        struct stat copy;
        const bool copyFound = recovery && ::lstat(recovery->copy.c_str(), &copy) == 0;
        // A record of a save that finished after all (its copy is gone), or none of ours: it
        // tells of no text anywhere, and goes.
        if (!recovery || (copyFound && !S_ISREG(copy.st_mode)) || (!copyFound && (errno == ENOENT || errno == ENOTDIR))) {
            ::unlinkat(folderFd, entry->d_name, 0);
            continue;
        }
        recovery->record = folder + "/" + name;
        if (!beingSaved(recovery->file))
            found.push_back(std::move(*recovery));
    }
    ::closedir(entries);
    return found;
}

void forgetRecovery(const PendingRecovery& recovery)
{
    ::unlink(recovery.record.c_str());
}
