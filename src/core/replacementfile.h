#pragma once

#include "filedescriptor.h"

#include <string>

// The new file that a save writes beside its target and renames over it once it is durable.
// Until then it lives under a hidden name of its own, and it is removed again if the save ends
// any other way.
class ReplacementFile {
public:
    // Creates the file (exclusively, under a fresh name) in `folder`, named after `targetName`,
    // with `mode` less the umask. Returns an invalid file, with the reason in error(), when it
    // cannot.
    static ReplacementFile create(const std::string& folder, const std::string& targetName, int mode);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    bool valid() const noexcept { return m_fd.valid(); }
    int error() const noexcept { return m_error; }
    int fd() const noexcept { return m_fd.get(); }
    const std::string& path() const noexcept { return m_path; }

    // Closes the file; false when the system reports that its bytes did not make it.
    bool close() noexcept { return m_fd.close(); }

    // Removes the file now.
    void discard() noexcept;

    // Renames the file over `target`; from then on it is the target and is no longer removed.
    bool renameOver(const std::string& target) noexcept;

private:
    ReplacementFile(std::string path, FileDescriptor fd, int error) noexcept;

    std::string m_path;   // empty once there is nothing to remove
    FileDescriptor m_fd;
    int m_error;
};
