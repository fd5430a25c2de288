#include "linefeedindex.h"

#include <algorithm>

void LineFeedIndex::truncate(std::uint64_t count) noexcept
{
    m_low.resize(std::size_t(std::min<std::uint64_t>(count, m_low.size())));
    while (!m_segmentStarts.empty() && m_segmentStarts.back() >= m_low.size())
        m_segmentStarts.pop_back();
}

void LineFeedIndex::trim()
{
    if (m_low.capacity() > m_low.size() + m_low.size() / 4)
        m_low.shrink_to_fit();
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
