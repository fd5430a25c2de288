/*
 * Compares the statfs magic number of a descriptor's or path's file system with a fixed list of
 * the kernel's own file systems. Both entry points share that comparison, and a failed statfs
 * answers false.
 */
#include "kernelfilesystems.h"

#include <algorithm>
#include <array>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/vfs.h>

namespace {

// configfs and fusectl have no name in <linux/magic.h>; these are the kernel's values.
constexpr unsigned long configfsMagic = 0x62656570;
constexpr unsigned long fuseControlMagic = 0x65735543;

// There are twenty-five entries, so adding one means raising the count, since more initializers
// than the size do not compile.
constexpr std::array<unsigned long, 25> kernelFileSystems = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC,
    SELINUX_MAGIC, SMACK_MAGIC, AAFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    RDTGROUP_SUPER_MAGIC, configfsMagic, EFIVARFS_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC,
    BINFMTFS_MAGIC, fuseControlMagic, DEVPTS_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC, BINDERFS_SUPER_MAGIC,
    NSFS_MAGIC, PIPEFS_MAGIC, SOCKFS_MAGIC, ANON_INODE_FS_MAGIC, XENFS_SUPER_MAGIC,
};

bool isKernelFileSystem(const struct statfs& system)
{
    // The type and signedness of f_type vary by architecture, so it is cast to compare with the
    // list's unsigned values.
    const auto magic = static_cast<unsigned long>(system.f_type);
    return std::find(kernelFileSystems.begin(), kernelFileSystems.end(), magic) != kernelFileSystems.end();
}

} // namespace

bool onKernelFileSystem(int fd)
{
    struct statfs system;
    return ::fstatfs(fd, &system) == 0 && isKernelFileSystem(system);
}

bool onKernelFileSystem(const std::string& path)
{
    struct statfs system;
    return ::statfs(path.c_str(), &system) == 0 && isKernelFileSystem(system);
}
