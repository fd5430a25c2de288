#pragma once

#include <cstddef>

// Memory for large buffers, backed by huge pages: the text's blocks, their line-feed indexes
// and the save's direct-write buffer all take theirs here.

// A huge page of x86-64, which the kernel backs transparently where it is advised for.
inline constexpr std::size_t hugePageSize = 2 * 1024 * 1024;

// Asks the kernel to back the memory of a large buffer with huge pages, before the buffer is
// first written. A 100 MB text otherwise takes 25,000 page faults, which cost more than the
// work done on it (on our machines 300 ms for 100 MB with small pages, 15 ms with huge ones).
// Call it on memory a container has reserved; small buffers and systems without transparent
// huge pages are left as they are.
void adviseHugePages(const void* data, std::size_t size) noexcept;

// The opposite, for a part of memory mapMemory gave: its huge pages, once touched, stay small
// ones from `from` on, rounded up to a huge page boundary.
void adviseSmallPages(char* data, std::size_t size, std::size_t from) noexcept;

// Anonymous memory straight from the kernel rather than the heap: untouched parts of a
// generous reservation cost nothing, its tail can be given back once the size is known, and
// one of a huge page or more starts on a huge page boundary so that all of it can be backed by
// huge pages.
// `size` is rounded up to whole pages. Throws std::bad_alloc.
char* mapMemory(std::size_t& size);
// Gives back [data, data + size) of memory mapMemory gave, all of it or its tail.
void unmapMemory(char* data, std::size_t size) noexcept;
