#include "fileattributes.h"

#include <cerrno>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Access ACLs are stored as this extended attribute; there is no need for libacl to copy them.
constexpr const char* accessAcl = "system.posix_acl_access";

// The names of `fd`'s extended attributes, or none where the filesystem keeps none.
std::vector<std::string> attributeNames(int fd)
{
    std::vector<char> list;
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return {};
        list.resize(std::size_t(size));
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE)   // grown since it was measured: measure again
            return {};
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        names.emplace_back(list.data() + at);
        at += names.back().size() + 1;
    }
    return names;
}

bool readAttribute(int fd, const std::string& name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(std::size_t(size));
        const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(std::size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

void copyExtendedAttributes(int from, int to)
{
    bool hasAccessAcl = false;
    std::vector<char> value;
    for (const std::string& name : attributeNames(from)) {
        if (!readAttribute(from, name, value))
            continue;
        hasAccessAcl = hasAccessAcl || name == accessAcl;
        fsetxattr(to, name.c_str(), value.data(), value.size(), 0);
    }
    // The new file may have inherited one from the folder's default ACL; the old file had none.
    if (!hasAccessAcl)
        fremovexattr(to, accessAcl);
}

} // namespace

bool copyFileAttributes(int from, const struct stat& fromStatus, int to)
{
    // Owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (fchown(to, fromStatus.st_uid, fromStatus.st_gid) != 0)
        return false;
    copyExtendedAttributes(from, to);
    return fchmod(to, fromStatus.st_mode & 07777) == 0;
}
