#pragma once

#include <cstdint>

// How many more bytes this process may take before the system refuses it or kills it: the
// smallest of the memory the machine has available, what the process's memory cgroups still
// allow and what its address-space and data limits leave. A load asks this before it reads, so
// that a file too large to hold is refused instead of meeting the out-of-memory killer.
std::uint64_t memoryAllowance();
