/*
 * Test guards that undo a filesystem change when they go out of scope. ScopedMount mounts a
 * size-capped tmpfs or makes a directory a read-only bind of itself, keeps the strerror text on
 * failure, and lazily detaches the mount on destruction. ScopedImmutable sets a file's immutable
 * attribute and clears it again only if setting it worked.
 */
#include "filesystemguards.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemError()
{
    // Reads errno, so call it straight after the failing mount, before another call can change it.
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
        // Read-modify-write keeps every other inode flag as it was.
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
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return ScopedMount({}, systemError());
    ScopedMount bound(where, {});
    // The first bind mount ignores MS_RDONLY, so read-only needs this second remount.
    if (mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return ScopedMount({}, systemError());   // `bound` goes, and takes the bind mount along
    return bound;
}

ScopedMount::ScopedMount(QString where, QString error)
    : m_where(std::move(where)), m_error(std::move(error))
{
}

ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : m_where(std::exchange(other.m_where, {})), m_error(std::move(other.m_error))
{
}

ScopedMount::~ScopedMount()
{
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
