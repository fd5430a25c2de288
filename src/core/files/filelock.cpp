#include "filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace {

// Takes a lock of `type` (F_RDLCK, F_WRLCK) on the whole file for as long as `fd` stays open,
// one that other programs' record locks (fcntl, lockf) conflict with, as flock's do with theirs.
// Where the kernel has no locks of the open file, it only asks whether another process holds
// a conflicting one: a classic record lock of our own would go at the first close of any
// descriptor of the file.
bool takeRecordLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &lock) != 0)
        return false;
    errno = EAGAIN;   // what taking a lock held by another process reports
    return lock.l_type == F_UNLCK;
}

} // namespace

bool lockFile(int fd, bool exclusive)
{
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return false;
    return takeRecordLock(fd, exclusive ? F_WRLCK : F_RDLCK);
}
