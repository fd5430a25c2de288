#pragma once

#include <string>
#include <sys/stat.h>

// The file a save writes: the path it was given with every symbolic link on the way followed,
// the folder it lies in and its name there. It may not exist yet.
struct SaveTarget {
    std::string path;
    std::string folder;
    std::string name;
};

// Follows the links in `path` one hop at a time, as the kernel would for this user when it
// protects links in shared folders (its protected_symlinks rule, which holds here whatever the
// system's setting): in a sticky folder that anyone may write, a link is followed only when this
// user or the folder's owner owns it. The links are followed here, not by the open, because the
// save writes a new file beside the target and renames it over, and a rename never follows one.
// Throws "Cannot create file %s" (EACCES) for a link the rule forbids, (ELOOP) for a chain of more
// than 40 links, (EISDIR) for a path that names a folder by its form. A name that cannot be
// looked up is left as it stands, for the open to report.
SaveTarget findSaveTarget(const std::string& path);

// Whether this user may write over the existing `file` that lies in `folder`, as the kernel
// rules for opening it with O_CREAT (its protected_regular rule): not in a sticky folder that
// anyone may write when neither this user nor the folder's owner owns the file.
bool mayWriteOver(const struct stat& folder, const struct stat& file);
