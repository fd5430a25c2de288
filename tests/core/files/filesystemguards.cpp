/*
 * Test fixtures that change the file system or the process for one test. ScopedMount makes a tmpfs
 * or a read-only bind mount and detaches it when it goes, keeping the system's reason when the
 * mount fails. ScopedImmutable sets the immutable flag and clears it only if it set it.
 * denyUnnamedFiles installs a seccomp filter under which openat with O_TMPFILE fails with
 * EOPNOTSUPP.
 */
#include "filesystemguards.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool changeImmutable(const QString& path, bool immutable)
{
    const int fd = open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Read, change, write back: the file's other flags stay as they were.
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace

ScopedMount ScopedMount::tmpfs(const QString& where, qint64 size)
{
    const QByteArray options = "size=" + QByteArray::number(size);
    if (mount("quillstone-test", where.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0)
        return ScopedMount({}, systemError());
    return ScopedMount(where, {});
}

ScopedMount ScopedMount::readOnlyBind(const QString& where)
{
    const QByteArray path = where.toLocal8Bit();
    // A bind mount is made writable whatever flags it is given, so making it read-only takes the
    // second remount.
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return ScopedMount({}, systemError());
    ScopedMount bound(where, {});
    if (mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return ScopedMount({}, systemError());   // `bound` goes, and takes the bind mount along
    return bound;
}

ScopedMount::ScopedMount(QString where, QString error)
    : m_where(std::move(where)), m_error(std::move(error))
{
}

// Exchange leaves the moved-from object's path empty, so its destructor unmounts nothing; the
// factories return through this.
ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : m_where(std::exchange(other.m_where, {})), m_error(std::move(other.m_error))
{
}

ScopedMount::~ScopedMount()
{
    // MNT_DETACH unmounts even while files inside are still open.
    if (mounted())
        umount2(m_where.toLocal8Bit().constData(), MNT_DETACH);
}

ScopedImmutable::ScopedImmutable(const QString& path)
    : m_path(path), m_set(changeImmutable(path, true))
{
}

ScopedImmutable::~ScopedImmutable()
{
    if (m_set)
        changeImmutable(m_path, false);
}

bool denyUnnamedFiles()
{
#if defined(__x86_64__)
    constexpr unsigned architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // O_TMPFILE includes the O_DIRECTORY bit; without masking it, plain folder opens would be
    // refused too.
    constexpr unsigned unnamed = O_TMPFILE & ~O_DIRECTORY;
    // Any other architecture or call is allowed. For openat, the low 32 bits of the third argument
    // are tested, and any bit of unnamed set returns EOPNOTSUPP instead of running the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        // The flags, openat's third argument; their low half holds O_TMPFILE.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // No-new-privileges lets a process without root install the filter; the filter passes to
    // children and cannot be removed.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
