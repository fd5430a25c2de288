#pragma once

#include <cstdint>
#include <string>

// How many more bytes this process may take before the system refuses it or kills it: the
// smallest of the memory the machine has available, what the process's memory cgroups still
// allow and what its address-space and data limits leave. A load asks this before it reads, and
// Replace All before its new text grows past it, so that what is too large to hold is refused
// instead of meeting the out-of-memory killer.
std::uint64_t memoryAllowance();

// What the memory cgroups of this process still allow: the unified hierarchy's memory.max and
// the older memory controller's memory.limit_in_bytes, less what each uses, of the process's
// own cgroup and every one above it, found through /proc/self/cgroup and the mount table under
// `system` (the root folder of the system's files, for a test a tree of its own).
std::uint64_t cgroupSpareMemory(const std::string& system = {});
