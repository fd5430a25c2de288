#include "hugepages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;

} // namespace

void adviseHugePages(const void* data, std::size_t size) noexcept
{
    if (size < 2 * hugePage)
        return;
    // madvise takes whole pages; the ones the buffer covers entirely are enough.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
