#include "core/recoverycopy.h"

#include "replacementfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* recordSuffix = ".recovery";

// A name in `folder` that nothing has yet: `stem`, eight random hex digits and `suffix`.
std::string freshName(const std::string& folder, const std::string& stem, const std::string& suffix)
{
    std::random_device entropy;
    for (;;) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(entropy()));
        std::string path = folder + "/" + stem + digits + suffix;
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
            return path;
    }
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
    if (!file.renameOver(path) || !syncFolder(folder))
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

// Whether a save in another process holds `file` now: it keeps it locked until it is done.
bool beingSaved(const std::string& file)
{
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return fd.valid() && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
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
    const std::string stem = name + ".recovery-";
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
    // What a kill left while a copy or a record was still being written.
    ReplacementFile::removeStale(stateFolder());
    ReplacementFile::removeStale(recordFolder());
    std::vector<PendingRecovery> found;
    const std::string folder = recordFolder();
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return found;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        const std::string suffix = recordSuffix;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        PendingRecovery recovery;
        recovery.record = folder + "/" + name;
        std::ifstream in(recovery.record, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto zero = text.find('\0');
        if (zero == std::string::npos)
            continue;
        recovery.file = text.substr(0, zero);
        recovery.copy = text.substr(zero + 1);
        struct stat status;
        if (::lstat(recovery.copy.c_str(), &status) != 0) {
            ::unlink(recovery.record.c_str());   // the save finished after all; only the record was left
            continue;
        }
        if (!beingSaved(recovery.file))
            found.push_back(std::move(recovery));
    }
    ::closedir(entries);
    return found;
}

void forgetRecovery(const PendingRecovery& recovery)
{
    ::unlink(recovery.record.c_str());
}
