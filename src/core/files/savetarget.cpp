#include "savetarget.h"

#include "core/exception.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

// How many links one lookup follows before the kernel calls it a loop (its MAXSYMLINKS).
constexpr int mostLinks = 40;

FileError cannotCreate(const std::string& path, int error)
{
    return FileError(Failure::CreateFile, path, error);
}

// A sticky folder that anyone may write, such as /tmp: where others may plant names.
bool sharedFolder(const struct stat& folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// The parts of `path` between its slashes, last first, so that the next one is at the back.
void pushParts(std::vector<std::string>& parts, const std::string& path)
{
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool namesAFolder(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return true;
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last == "." || last == "..";
}

} // namespace

SaveTarget findSaveTarget(const std::string& path)
{
    if (namesAFolder(path))
        throw cannotCreate(path, path.empty() ? ENOENT : EISDIR);
    // `done` holds no link: only folders and, at the end, the target. Where it goes up with
    // ".." the kernel takes the same way as a walk by names would, since nothing in it is a link.
    std::string done = path.front() == '/' ? "/" : "";
    std::vector<std::string> parts;
    pushParts(parts, path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        if (part == ".")
            continue;
        const std::string next = join(done, part);
        struct stat status;
        const bool found = ::lstat(next.c_str(), &status) == 0;
        if (!found || !S_ISLNK(status.st_mode)) {
            done = next;
            // Missing, or not to be looked up: the rest stays as it is, and the open tells why.
            for (; !found && !parts.empty(); parts.pop_back())
                done = join(done, parts.back());
            continue;
        }
        if (++links > mostLinks)
            throw cannotCreate(path, ELOOP);
        struct stat holder;
        if (::stat(done.empty() ? "." : done.c_str(), &holder) == 0 && sharedFolder(holder)
            && status.st_uid != ::geteuid() && status.st_uid != holder.st_uid)
            throw cannotCreate(path, EACCES);
        char link[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), link, sizeof link);
        if (length <= 0 || std::size_t(length) == sizeof link)
            throw cannotCreate(path, length < 0 ? errno : ENAMETOOLONG);
        if (link[0] == '/')
            done = "/";
        pushParts(parts, std::string(link, std::size_t(length)));
    }
    const std::size_t slash = done.rfind('/');
    SaveTarget target{done, slash == std::string::npos ? "." : slash == 0 ? "/" : done.substr(0, slash),
                      slash == std::string::npos ? done : done.substr(slash + 1)};
    if (target.name.empty() || target.name == "..")
        throw cannotCreate(path, EISDIR);   // a link to a folder's name such as "/" or ".."
    return target;
}

bool mayWriteOver(const struct stat& folder, const struct stat& file)
{
    return !sharedFolder(folder) || file.st_uid == ::geteuid() || file.st_uid == folder.st_uid;
}
