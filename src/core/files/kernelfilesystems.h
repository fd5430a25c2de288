#pragma once

#include <string>

// Whether the file system that `fd` (or the file at `path`) lies on is one of the kernel's own
// (procfs, sysfs, debugfs, cgroups and the like), whose files are switches of the running system,
// not storage: a save there would change the system and could never be made durable. False when
// the system cannot tell, so that the open reports why.
bool onKernelFileSystem(int fd);
bool onKernelFileSystem(const std::string& path);
