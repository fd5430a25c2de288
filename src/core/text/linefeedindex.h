#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Memory that the line-feed indexes of many blocks made at once (the parts of a Replace All)
// take their memory from: one mapping backed by huge pages, where each index on its own would
// be too small for them and fault its small pages one by one, each fault dear.
class LineFeedArena {
public:
    // Space for about `bytes`; throws std::bad_alloc.
    explicit LineFeedArena(std::size_t bytes);
    ~LineFeedArena();
    LineFeedArena(const LineFeedArena&) = delete;
    LineFeedArena& operator=(const LineFeedArena&) = delete;

    // `bytes` of its memory, on cache lines no other taker writes; nullptr once it is used up.
    // From any thread.
    void* take(std::size_t bytes) noexcept;
    bool holds(const void* memory) const noexcept
    {
        return memory >= m_data && memory < m_data + m_size;
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::atomic<std::size_t> m_used {0};
};

// Takes an index's memory from its arena while the arena has any, else from the heap; what the
// arena gave goes back with the arena.
template <typename T>
class LineFeedAllocator {
public:
    using value_type = T;

    LineFeedAllocator() noexcept = default;
    explicit LineFeedAllocator(std::shared_ptr<LineFeedArena> arena) noexcept : m_arena(std::move(arena)) {}
    template <typename U>
    LineFeedAllocator(const LineFeedAllocator<U>& other) noexcept : m_arena(other.arena()) {}

    T* allocate(std::size_t count)
    {
        if (m_arena) {
            if (void* memory = m_arena->take(count * sizeof(T)))
                return static_cast<T*>(memory);
        }
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* memory, std::size_t count) noexcept
    {
        if (!holds(memory))
            std::allocator<T>().deallocate(memory, count);
    }
    bool holds(const void* memory) const noexcept { return m_arena && m_arena->holds(memory); }
    const std::shared_ptr<LineFeedArena>& arena() const noexcept { return m_arena; }

    friend bool operator==(const LineFeedAllocator& a, const LineFeedAllocator& b) noexcept
    {
        return a.m_arena == b.m_arena;
    }

private:
    std::shared_ptr<LineFeedArena> m_arena;
};

// The offsets of the LF bytes in a block, in order, at four bytes each: the low 32 bits of
// every offset, and for each 4 GiB of the block where its LF bytes begin. A text of short
// lines thus pays some 7% of its size for its line index instead of 14%.
class LineFeedIndex {
public:
    LineFeedIndex() = default;
    // Its memory taken from `arena` where it has any.
    explicit LineFeedIndex(std::shared_ptr<LineFeedArena> arena)
        : m_low(LineFeedAllocator<std::uint32_t>(std::move(arena)))
    {
    }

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
    // Gives back the space reserved beyond what is held, when that is worth a copy.
    void trim();

    // The offset of LF number `index`, counted from 0.
    std::uint64_t at(std::uint64_t index) const noexcept;
    // How many offsets lie before `offset`.
    std::uint64_t countBefore(std::uint64_t offset) const noexcept;

private:
    std::vector<std::uint32_t, LineFeedAllocator<std::uint32_t>> m_low;
    std::vector<std::uint64_t> m_segmentStarts;  // [s]: the index of the first LF at s * 4 GiB or later
};
