#include "replacementfile.h"

#include "fittingname.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace {

// Our own mark in the name, so that removeStale() never takes another program's temporary file.
constexpr std::string_view mark = ".quillstone-";
constexpr std::string_view suffix = ".tmp";
constexpr std::size_t randomDigits = 8;

std::string candidateName(const std::string& folder, const std::string& targetName,
                          std::random_device& entropy)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", unsigned(entropy()));
    const std::string stem = fittingName(targetName, 1 + mark.size() + randomDigits + suffix.size());
    return folder + "/." + stem + std::string(mark) + digits + std::string(suffix);
}

// Whether `name` is one that candidateName() makes: ".NAME.quillstone-XXXXXXXX.tmp".
bool isOurName(std::string_view name)
{
    const std::size_t tail = mark.size() + randomDigits + suffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(suffix))
        return false;
    const std::string_view end = name.substr(name.size() - tail);
    if (!end.starts_with(mark))
        return false;
    for (const char digit : end.substr(mark.size(), randomDigits)) {
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file system cannot make unnamed files (or the kernel predates them).
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A named file of ours, created and locked. The lock is what tells a live save's file from a
// stale one; a removeStale() that took it between the creation and our flock has removed the
// name, which the check afterwards finds, and another name is tried.
FileDescriptor createNamed(const std::string& path, int mode, int& error)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd.valid()) {
        error = errno;
        return fd;
    }
    struct stat opened;
    struct stat named;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &opened) != 0
        || ::stat(path.c_str(), &named) != 0 || !sameFile(opened, named)) {
        error = EEXIST;   // taken from under us: try another name
        return FileDescriptor();
    }
    return fd;
}

} // namespace

// Not mkostemp: it always creates mode 0600, and a new file must get the umask's mode.
ReplacementFile ReplacementFile::create(const std::string& folder, const std::string& targetName, int mode)
{
    FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (unnamed.valid()) {
        // Locked already, so that the name it takes later is never another save's to remove.
        ::flock(unnamed.get(), LOCK_EX | LOCK_NB);
        return ReplacementFile(folder, targetName, {}, std::move(unnamed), 0);
    }
    if (!noUnnamedFiles(errno))
        return ReplacementFile({}, {}, {}, FileDescriptor(), errno);

    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = candidateName(folder, targetName, entropy);
        int error = 0;
        FileDescriptor fd = createNamed(path, mode, error);
        if (fd.valid())
            return ReplacementFile(folder, targetName, std::move(path), std::move(fd), 0);
        if (error != EEXIST)
            return ReplacementFile({}, {}, {}, FileDescriptor(), error);
    }
    return ReplacementFile({}, {}, {}, FileDescriptor(), EEXIST);
}

void ReplacementFile::removeStale(const std::string& folder)
{
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    const int folderFd = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        if (!isOurName(entry->d_name))
            continue;
        const FileDescriptor fd(
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened;
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
            continue;
        // A live save holds its file locked; a killed one's lock went with its process.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat named;
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(entries);
}

ReplacementFile::ReplacementFile(std::string folder, std::string targetName, std::string path,
                                 FileDescriptor fd, int error) noexcept
    : m_folder(std::move(folder)), m_targetName(std::move(targetName)), m_path(std::move(path)),
      m_fd(std::move(fd)), m_error(error)
{
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_folder(std::move(other.m_folder)), m_targetName(std::move(other.m_targetName)),
      m_path(std::exchange(other.m_path, {})), m_fd(std::move(other.m_fd)), m_error(other.m_error)
{
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::discard() noexcept
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
    m_fd.close();
}

bool ReplacementFile::giveName() noexcept
{
    if (!m_path.empty())
        return true;
    std::random_device entropy;
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = candidateName(m_folder, m_targetName, entropy);
        // Through /proc, which any user may; AT_EMPTY_PATH is for privileged processes.
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(m_fd.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_path = std::move(path);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacementFile::renameOver(const std::string& target) noexcept
{
    if (!giveName() || ::rename(m_path.c_str(), target.c_str()) != 0)
        return false;
    m_path.clear();
    // Its bytes are durable already (fdatasync reports what close could, NFS's deferred write
    // errors among them); closing releases the lock that kept the name ours.
    m_fd.close();
    return true;
}
