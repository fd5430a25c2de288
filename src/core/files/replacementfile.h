#pragma once

#include "filedescriptor.h"

#include <string>

// The new file that a save writes beside its target and renames over it once it is durable.
// It is made without a name where the file system allows (O_TMPFILE), so that a process killed
// while writing it leaves nothing behind; it is linked under a hidden name of ours only once its
// bytes are on the disk, just before the rename. Where the file system cannot make unnamed files
// it has that name from the start. Either way it is removed again if the save ends any other way,
// and a name left by a process that was killed is removed by the next save into the folder.
class ReplacementFile {
public:
    // Creates the file in `folder`, for a target named `targetName`, with `mode` less the umask,
    // locked while this lives. Returns an invalid file, with the reason in error(), when it
    // cannot.
    static ReplacementFile create(const std::string& folder, const std::string& targetName, int mode);

    // Removes the files under our hidden names in `folder` that no live save holds: those that
    // a save killed midway left, this process's user's own.
    static void removeStale(const std::string& folder);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    bool valid() const noexcept { return m_fd.valid(); }
    int error() const noexcept { return m_error; }
    int fd() const noexcept { return m_fd.get(); }

    // Removes the file now.
    void discard() noexcept;

    // Gives the file, durable by now, its hidden name if it has none yet, then renames it over
    // `target` and closes it; from then on it is the target and is no longer removed. False,
    // with errno set, when the name or the rename fails.
    bool renameOver(const std::string& target) noexcept;

private:
    ReplacementFile(std::string folder, std::string targetName, std::string path, FileDescriptor fd,
                    int error) noexcept;
    bool giveName() noexcept;

    std::string m_folder;
    std::string m_targetName;
    std::string m_path;   // empty while it has no name, and once there is nothing to remove
    FileDescriptor m_fd;
    int m_error;
};
