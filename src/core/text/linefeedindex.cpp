#include "linefeedindex.h"

#include "core/hugepages.h"

#include <algorithm>

void LineFeedIndex::truncate(std::uint64_t count) noexcept
{
    m_low.resize(std::size_t(std::min<std::uint64_t>(count, m_low.size())));
    while (!m_segmentStarts.empty() && m_segmentStarts.back() >= m_low.size())
        m_segmentStarts.pop_back();
}

// Memory an arena gave is only given back with the arena: a copy would take more of it.
void LineFeedIndex::trim()
{
    if (m_low.capacity() > m_low.size() + m_low.size() / 4 && !m_low.get_allocator().holds(m_low.data()))
        m_low.shrink_to_fit();
}

LineFeedArena::LineFeedArena(std::size_t bytes) : m_size(bytes)
{
    m_data = mapMemory(m_size);
}

LineFeedArena::~LineFeedArena() { unmapMemory(m_data, m_size); }

void* LineFeedArena::take(std::size_t bytes) noexcept
{
    // Apart by two cache lines, as the processor fetches them in pairs: the takers write their
    // memory on many cores at once.
    constexpr std::size_t apart = 128;
    const std::size_t rounded = (bytes + apart - 1) / apart * apart;
    const std::size_t at = m_used.fetch_add(rounded, std::memory_order_relaxed);
    if (at > m_size || m_size - at < rounded)
        return nullptr;
    return m_data + at;
}

std::uint64_t LineFeedIndex::at(std::uint64_t index) const noexcept
{
    const auto segment = std::upper_bound(m_segmentStarts.begin(), m_segmentStarts.end(), index) - m_segmentStarts.begin() - 1;
    return std::uint64_t(segment) << 32 | m_low[std::size_t(index)];
}

std::uint64_t LineFeedIndex::countBefore(std::uint64_t offset) const noexcept
{
    const std::uint64_t segment = offset >> 32;
    if (segment >= m_segmentStarts.size())
        return m_low.size();
    const auto begin = m_low.begin() + std::ptrdiff_t(m_segmentStarts[std::size_t(segment)]);
    const auto end = segment + 1 < m_segmentStarts.size()
        ? m_low.begin() + std::ptrdiff_t(m_segmentStarts[std::size_t(segment) + 1]) : m_low.end();
    return std::uint64_t(std::lower_bound(begin, end, std::uint32_t(offset)) - m_low.begin());
}
