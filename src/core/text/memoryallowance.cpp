#include "core/memoryallowance.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>

namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// The number after `key` in a "Key:   123 kB" file such as /proc/meminfo, in bytes.
std::uint64_t kilobyteField(const char* file, const std::string& key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stoull(line.substr(key.size())) * 1024;
    }
    return unlimited;
}

// One number from a cgroup file; "max" and a missing file are no limit.
std::uint64_t cgroupNumber(const std::string& file)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text == "max")
        return unlimited;
    return std::stoull(text);
}

// What the cgroup at `folder` and every cgroup above it, up to `root`, still allow.
std::uint64_t cgroupRoom(const std::string& root, std::string path, const char* limitFile, const char* usageFile)
{
    std::uint64_t room = unlimited;
    for (;;) {
        const std::string folder = root + path;
        const std::uint64_t limit = cgroupNumber(folder + "/" + limitFile);
        if (limit != unlimited) {
            const std::uint64_t usage = cgroupNumber(folder + "/" + usageFile);
            const std::uint64_t used = usage == unlimited ? 0 : usage;   // not reported: none known
            room = std::min(room, used >= limit ? 0 : limit - used);
        }
        if (path.empty() || path == "/")
            return room;
        path.erase(path.rfind('/'));
    }
}

// The memory cgroups of this process: the unified hierarchy's and the older memory
// controller's, whichever the system has.
std::uint64_t cgroupsRoom()
{
    std::ifstream in("/proc/self/cgroup");
    std::uint64_t room = unlimited;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty())
            room = std::min(room, cgroupRoom("/sys/fs/cgroup", path, "memory.max", "memory.current"));
        else if (controllers == "memory")
            room = std::min(room, cgroupRoom("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                             "memory.usage_in_bytes"));
    }
    return room;
}

// What the limit `resource` leaves beyond what this process uses of it, the status field
// `usedKey` (unlimited when the system did not say). The field is read only under a limit.
std::uint64_t limitRoom(int resource, const char* usedKey)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unlimited;
    std::uint64_t used = kilobyteField("/proc/self/status", usedKey);
    if (used == unlimited)
        used = 0;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

} // namespace

std::uint64_t memoryAllowance()
{
    try {
        std::uint64_t room = kilobyteField("/proc/meminfo", "MemAvailable:");
        room = std::min(room, cgroupsRoom());
        room = std::min(room, limitRoom(RLIMIT_AS, "VmSize:"));
        room = std::min(room, limitRoom(RLIMIT_DATA, "VmData:"));
        return room;
    } catch (const std::exception&) {
        return unlimited;   // a number the system wrote in a form we do not know: no limit known
    }
}
