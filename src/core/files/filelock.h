#pragma once

// Takes both kinds of lock another program may hold on the file open as `fd`, flock and record
// locks (fcntl, lockf), shared or `exclusive`, for as long as `fd` stays open, without waiting.
// False, errno set, where another program holds a conflicting one or the lock cannot be taken.
bool lockFile(int fd, bool exclusive);
