#pragma once

#include <sys/stat.h>

// What a replacement file `to` takes over from the file `from` that it replaces (described by
// `fromStatus`), so that the user finds the same file afterwards: owner and group, extended
// attributes (ACLs among them) and mode. Returns false when the owner and group cannot be kept
// (a user saving someone else's file) or the mode cannot be set. An extended attribute that
// the system refuses (one in a namespace this process may not write) is left out.
bool copyFileAttributes(int from, const struct stat& fromStatus, int to);
