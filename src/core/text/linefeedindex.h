#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The offsets of the LF bytes in a block, in order, at four bytes each: the low 32 bits of
// every offset, and for each 4 GiB of the block where its LF bytes begin. A text of short
// lines thus pays some 7% of its size for its line index instead of 14%.
class LineFeedIndex {
public:
    std::uint64_t size() const noexcept { return m_low.size(); }

    // `offset` lies after every offset added before. In the header: a load and a Replace All
    // add one for every line.
    void add(std::uint64_t offset)
    {
        const std::uint64_t segment = offset >> 32;
        while (m_segmentStarts.size() <= segment)
            m_segmentStarts.push_back(m_low.size());
        m_low.push_back(std::uint32_t(offset));
    }
    void reserve(std::size_t count) { m_low.reserve(count); }
    // Forgets all but the first `count` offsets.
    void truncate(std::uint64_t count) noexcept;
    // Gives back the room reserved beyond what is held, when that is worth a copy.
    void trim();

    // The offset of LF number `index`, counted from 0.
    std::uint64_t at(std::uint64_t index) const noexcept;
    // How many offsets lie before `offset`.
    std::uint64_t countBefore(std::uint64_t offset) const noexcept;

private:
    std::vector<std::uint32_t> m_low;
    std::vector<std::uint64_t> m_segmentStarts;  // [s]: the index of the first LF at s * 4 GiB or later
};
