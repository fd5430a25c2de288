/*
 * Maps anonymous memory for large buffers and advises the kernel whether to back ranges of it with
 * transparent huge pages. mapMemory rounds the size it is given up in place, and that rounded size
 * is what unmapMemory must later get for the same pointer.
 */
#include "core/hugepages.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::size_t pageSize()
{
    // Asked of the system once, on first use.
    static const auto size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// roundUp(5000, 4096) is 8192; a size already a multiple stays as it is.
std::size_t roundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

} // namespace

void adviseHugePages(const void* data, std::size_t size) noexcept
{
    if (size < 2 * hugePageSize)
        return;
    // madvise takes whole pages; the ones the buffer covers entirely are enough.
    const auto page = std::uintptr_t(pageSize());
    // With 4096-byte pages, data 0x1010 and size 0x3000 give begin 0x2000 and end 0x4000: only the
    // pages wholly inside the buffer.
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void adviseSmallPages(char* data, std::size_t size, std::size_t from) noexcept
{
    // Advice starts at the first huge-page boundary at or past `from`, so the huge page that holds
    // `from` keeps its advice.
    const std::size_t start = roundUp(from, hugePageSize);
    if (start < size)
        madvise(data + start, size - start, MADV_NOHUGEPAGE);
}

char* mapMemory(std::size_t& size)
{
    // A size of zero still maps one page.
    size = roundUp(std::max<std::size_t>(size, 1), pageSize());
    const bool large = size >= hugePageSize;
    // One huge page more than needed, so that the mapping surely holds a huge-page-aligned start
    // with `size` bytes after it.
    const std::size_t mapped = large ? size + hugePageSize : size;
    void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (address == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<char*>(address);
    if (!large)
        return start;
    auto* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), hugePageSize));
    // The slack before and after the aligned range is returned, leaving exactly [aligned, aligned
    // + size) mapped.
    if (aligned > start)
        munmap(start, std::size_t(aligned - start));
    if (aligned + size < start + mapped)
        munmap(aligned + size, std::size_t(start + mapped - (aligned + size)));
    // Aligned, so that every huge page of it may be one, the first too.
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

void unmapMemory(char* data, std::size_t size) noexcept
{
    // A null pointer or a zero size is ignored.
    if (data && size > 0)
        munmap(data, size);
}
