/*
 * Creates a hidden file beside a save's target under a random name, using O_CREAT with O_EXCL so
 * an existing name is never reused, and owns it from then on. The destructor closes and unlinks it
 * unless renameOver has moved it onto the target, which empties m_path so nothing is removed.
 */
#include "replacementfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <utility>

namespace {

// Leaves room for the prefix and suffix within the 255 bytes a file name may have.
constexpr std::size_t maxNameStem = 200;

std::string candidateName(const std::string& folder, const std::string& targetName,
                          std::random_device& entropy)
{
    char suffix[24];
    // Eight hex digits: for "notes.txt" in "/d" this gives something like
    // "/d/.notes.txt.1a2b3c4d.tmp".
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(entropy()));
    return folder + "/." + targetName.substr(0, maxNameStem) + suffix;
}

} // namespace

// Not mkostemp: it always creates mode 0600, and a new file must get the umask's mode.
ReplacementFile ReplacementFile::create(const std::string& folder, const std::string& targetName,
                                        int mode)
{
    std::random_device entropy;
    // Only a name clash (EEXIST) tries another name; any other error returns at once, and 100
    // clashes report EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = candidateName(folder, targetName, entropy);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
            return ReplacementFile(std::move(path), FileDescriptor(fd), 0);
        if (errno != EEXIST)
            return ReplacementFile({}, FileDescriptor(), errno);
    }
    return ReplacementFile({}, FileDescriptor(), EEXIST);
}

ReplacementFile::ReplacementFile(std::string path, FileDescriptor fd, int error) noexcept
    : m_path(std::move(path)), m_fd(std::move(fd)), m_error(error)
{
}

// Emptying the source's path leaves exactly one object to unlink the file.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_fd(std::move(other.m_fd)), m_error(other.m_error)
{
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::discard() noexcept
{
    m_fd.close();
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}

bool ReplacementFile::renameOver(const std::string& target) noexcept
{
    // On failure m_path stays set, so the destructor still removes the file; errno comes from
    // rename.
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        return false;
    m_path.clear();
    return true;
}
