#include "core/memoryallowance.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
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
std::uint64_t cgroupSpare(const std::string& root, std::string path, const char* limitFile, const char* usageFile)
{
    std::uint64_t spare = unlimited;
    for (;;) {
        const std::string folder = root + path;
        const std::uint64_t limit = cgroupNumber(folder + "/" + limitFile);
        if (limit != unlimited) {
            const std::uint64_t usage = cgroupNumber(folder + "/" + usageFile);
            const std::uint64_t used = usage == unlimited ? 0 : usage;   // not reported: none known
            spare = std::min(spare, used >= limit ? 0 : limit - used);
        }
        if (path.empty() || path == "/")
            return spare;
        path.erase(path.rfind('/'));
    }
}

// The fields of a line, split at spaces.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

bool listHas(const std::string& list, const std::string& item)
{
    std::istringstream in(list);
    for (std::string entry; std::getline(in, entry, ',');) {
        if (entry == item)
            return true;
    }
    return false;
}

// Where a cgroup hierarchy is mounted: the mount point, and the cgroup that its root shows.
struct CgroupMount {
    std::string point;
    std::string root;
};

// The unified hierarchy's mount and the older memory controller's, from the mount table: a
// system may mount either, both (the unified one under /sys/fs/cgroup/unified then), or a
// container only its own part of a hierarchy.
std::pair<std::optional<CgroupMount>, std::optional<CgroupMount>> cgroupMounts(const std::string& system)
{
    std::optional<CgroupMount> unified;
    std::optional<CgroupMount> memory;
    std::ifstream in(system + "/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = fieldsOf(line);
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
            continue;
        const CgroupMount mount{fields[4], fields[3]};
        if (dash[1] == "cgroup2" && !unified)
            unified = mount;
        else if (dash[1] == "cgroup" && listHas(dash[3], "memory") && !memory)
            memory = mount;
    }
    return {unified, memory};
}

// The cgroup `path` (as /proc/self/cgroup names it) as a path inside `mount`, whose root a
// container may have made its own cgroup.
std::string pathInMount(const CgroupMount& mount, std::string path)
{
    const std::size_t length = mount.root.size();
    if (mount.root != "/" && path.compare(0, length, mount.root) == 0 && (path.size() == length || path[length] == '/'))
        path.erase(0, length);
    return path == "/" ? std::string() : path;
}

} // namespace

std::uint64_t cgroupSpareMemory(const std::string& system)
{
    const auto [unified, memory] = cgroupMounts(system);
    std::ifstream in(system + "/proc/self/cgroup");
    std::uint64_t spare = unlimited;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty() && unified)
            spare = std::min(spare, cgroupSpare(system + unified->point, pathInMount(*unified, path), "memory.max",
                                             "memory.current"));
        else if (listHas(controllers, "memory") && memory)
            spare = std::min(spare, cgroupSpare(system + memory->point, pathInMount(*memory, path),
                                             "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
    return spare;
}

namespace {

// What the limit `resource` leaves beyond what this process uses of it, the status field
// `usedKey` (unlimited when the system did not say). The field is read only under a limit.
std::uint64_t limitSpare(int resource, const char* usedKey)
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
        std::uint64_t spare = kilobyteField("/proc/meminfo", "MemAvailable:");
        spare = std::min(spare, cgroupSpareMemory());
        spare = std::min(spare, limitSpare(RLIMIT_AS, "VmSize:"));
        spare = std::min(spare, limitSpare(RLIMIT_DATA, "VmData:"));
        return spare;
    } catch (const std::exception&) {
        return unlimited;   // a number the system wrote in a form we do not know: no limit known
    }
}
