#include "textblock.h"

#include "core/hugepages.h"
#include "core/linebreaks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t chunk = 1024 * 1024;

std::size_t pageSize()
{
    static const auto size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

} // namespace

TextBlock::TextBlock(std::size_t capacity) : m_capacity(capacity)
{
    m_data = mapMemory(m_capacity);
}

TextBlock::TextBlock(std::size_t capacity, std::shared_ptr<LineFeedArena> lineFeeds)
    : m_capacity(capacity), m_lineFeeds(std::move(lineFeeds))
{
    m_data = mapMemory(m_capacity);
}

TextBlock::~TextBlock()
{
    unmapMemory(m_data, m_capacity);
}

std::uint64_t TextBlock::append(std::string_view bytes)
{
    const std::uint64_t start = m_size;
    const std::uint64_t indexed = m_lineFeeds.size();
    try {
        for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
            m_lineFeeds.add(start + at);
    } catch (...) {
        m_lineFeeds.truncate(indexed);
        throw;
    }
    std::memcpy(m_data + start, bytes.data(), bytes.size());
    m_size += bytes.size();
    return start;
}

std::uint64_t TextBlock::lineFeedsBefore(std::uint64_t offset) const noexcept
{
    return m_lineFeeds.countBefore(offset);
}

// mremap moves the pages rather than their bytes, so growing costs no copy.
void TextBlock::growTo(std::size_t capacity)
{
    capacity = roundUp(capacity, pageSize());
    void* moved = mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char*>(moved);
    m_capacity = capacity;
}

// A block on huge pages keeps its last one whole: given back in part, that page is split into
// small ones, and each then costs the first job that reads it a fault of its own. A text whose
// line breaks grow as it loads ends its blocks anywhere (a gigabyte with LF breaks: some 15 MB
// of small pages, the first count after the load 1.5-3x the next). The page was taken whole
// already, so keeping it adds nothing to the peak; a sixteenth of the bytes bounds what stays
// unused after it (that gigabyte: 50 MB).
void TextBlock::trim() noexcept
{
    const std::size_t used = std::max<std::size_t>(std::size_t(m_size), 1);
    std::size_t kept = roundUp(used, pageSize());
    if (m_capacity >= hugePageSize) {
        const auto start = reinterpret_cast<std::uintptr_t>(m_data);
        const std::size_t whole = std::min(m_capacity, std::size_t(roundUp(start + used, hugePageSize) - start));
        if (whole - used <= used / 16)
            kept = whole;
    }
    if (kept < m_capacity) {
        unmapMemory(m_data + kept, m_capacity - kept);
        m_capacity = kept;
    }
    m_lineFeeds.trim();
}

// Every byte becomes at most two, so twice the expected size is reserved: address space only,
// of which a text with CR LF breaks touches half. What a text with lone breaks grows by lies
// past the huge pages its own size fills and goes to small pages: a span of whole huge pages
// would otherwise take one more for the few bytes it gains, and hold it until the trim after
// the last span (a 4 MB span 6 MB, half the text again at the peak). Where the system counts
// address space as memory (strict overcommit) and refuses that, the text's own size will do,
// grown if need be.
// A reservation of half a huge page or more is made a whole one: a small page's fault costs
// some tens of microseconds here, and a text of 1 MB read into small pages took 4-13 ms
// against 0.6-2.2 ms into a huge one (8.6-19 ms against 3-10.5 ms where the memory had gone
// back to the host); the trim gives back what the text does not fill.
TextBlockBuilder::TextBlockBuilder(std::uint64_t size, bool followsSpan, bool keepsBreaks)
    : m_expected(size), m_followsSpan(followsSpan), m_keepsBreaks(keepsBreaks)
{
    const std::size_t reserved = std::size_t(2 * size + 2);
    try {
        m_block = std::make_unique<TextBlock>(reserved >= hugePageSize / 2 ? std::max(reserved, hugePageSize) : reserved);
    } catch (const std::bad_alloc&) {
        m_block = std::make_unique<TextBlock>(std::size_t(size + 2));
    }
    adviseSmallPages(m_block->m_data, m_block->m_capacity, std::size_t(size));
}

char* TextBlockBuilder::spare()
{
    spareSize();
    return m_block->m_data + m_block->m_size;
}

// Space for a part and for the line breaks it may gain: the bytes not normalised yet and the
// new ones may each become two.
std::size_t TextBlockBuilder::spareSize()
{
    const std::size_t pending = std::size_t(m_block->m_size - m_scanned);
    const std::size_t free = m_block->m_capacity - std::size_t(m_block->m_size);
    if (free < 2 * pending + 2)
        m_block->growTo(2 * m_block->m_capacity + 2 * chunk);
    const std::size_t fits = (m_block->m_capacity - std::size_t(m_block->m_size) - pending) / 2;
    return std::min(fits, chunk);
}

void TextBlockBuilder::added(std::size_t count)
{
    m_block->m_size += count;
    normalise(false);
}

std::unique_ptr<TextBlock> TextBlockBuilder::finish()
{
    normalise(true);
    releaseScan();
    m_block->trim();
    return std::move(m_block);
}

void TextBlockBuilder::endSpan()
{
    normalise(false);
    releaseScan();
}

// The scan's lists, a few hundred KB a span, are not kept while the other spans are read.
void TextBlockBuilder::releaseScan() noexcept
{
    m_found = {};
    m_lone = {};
}

void TextBlockBuilder::joinNext(const TextBlockBuilder& next)
{
    if (holdsCr() && !next.m_startsWithLf)
        appendBreakHalf('\n');
    else if (!holdsCr() && next.m_startsWithLf)
        appendBreakHalf('\r');
    m_scanned = m_block->m_size;
}

void TextBlockBuilder::endText()
{
    if (holdsCr())
        appendBreakHalf('\n');
    m_scanned = m_block->m_size;
}

void TextBlockBuilder::appendBreakHalf(char half)
{
    if (m_block->spareSize() == 0)
        m_block->growTo(m_block->m_capacity + 1);
    if (half == '\n')
        m_block->m_lineFeeds.add(m_block->m_size);
    m_block->m_data[m_block->m_size++] = half;
}

// Normalises the bytes from m_scanned on, where they are. A CR at the end of a part may be the
// first half of a pair whose LF comes with the next part, so it waits for it, unless this is
// the end. A part with lone breaks grows by one byte for each: it is moved on from its end
// back, each run between two lone breaks by as many bytes as there are lone breaks before it,
// so that nothing is overwritten before it has moved and no copy is needed, and its line
// feeds are where the scan found them, moved on by the bytes added before them.
void TextBlockBuilder::normalise(bool atEnd)
{
    char* const data = m_block->m_data;
    const std::uint64_t end = m_block->m_size;
    std::uint64_t last = end;
    if (!atEnd && !m_keepsBreaks && last > m_scanned && data[last - 1] == '\r')
        --last;
    if (last == m_scanned)
        return;

    char* const part = data + m_scanned;
    const std::size_t length = std::size_t(last - m_scanned);
    m_found.clear();
    m_lone.clear();
    // A span after another leaves an LF at its start to the seam with that one.
    const bool afterCr = m_followsSpan && m_scanned == 0 && !m_keepsBreaks;
    if (afterCr && part[0] == '\n')
        m_startsWithLf = true;
    findLineBreaks(std::string_view(part, length), m_scanned, m_found, m_lone, afterCr);
    if (m_keepsBreaks)
        m_lone.clear();
    const std::size_t added = m_lone.size();
    LineFeedIndex& lineFeeds = m_block->m_lineFeeds;
    // The first part tells how long the lines are: space for all of them at once, so that the
    // index is not copied as it grows.
    if (lineFeeds.size() == 0 && !m_found.empty() && m_expected > last) {
        const double perByte = double(m_found.size()) / double(last);
        lineFeeds.reserve(std::size_t(std::min(perByte * 1.05, 1.0) * double(m_expected)) + 16);
    }
    if (added == 0) {
        for (const std::uint64_t offset : m_found)
            lineFeeds.add(offset);
    } else {
        std::size_t tail = length + std::size_t(end - last);  // with the CR held back, if any
        std::size_t shift = added;
        for (auto lone = m_lone.rbegin(); lone != m_lone.rend(); ++lone) {
            const bool cr = part[*lone] == '\r';
            const std::size_t upTo = cr ? *lone + 1 : *lone;
            std::memmove(part + upTo + shift, part + upTo, tail - upTo);
            --shift;
            part[upTo + shift] = cr ? '\n' : '\r';
            tail = upTo;
        }
        indexMoved();
        m_block->m_size += added;
    }
    m_scanned = last + added;
}

// The line feeds of a part that gained bytes: each LF the scan found moves on by the lone
// breaks before it (and by one more if it was lone itself, its CR now before it); a lone CR
// now has an LF of its own after it.
void TextBlockBuilder::indexMoved()
{
    LineFeedIndex& lineFeeds = m_block->m_lineFeeds;
    const std::uint64_t base = m_scanned;
    std::size_t found = 0;
    std::size_t lone = 0;
    std::uint64_t shift = 0;
    while (found < m_found.size() || lone < m_lone.size()) {
        const std::uint64_t lineFeed = found < m_found.size() ? m_found[found] : ~std::uint64_t(0);
        const std::uint64_t loneAt = lone < m_lone.size() ? base + m_lone[lone] : ~std::uint64_t(0);
        if (loneAt < lineFeed) {
            lineFeeds.add(loneAt + shift + 1);
            ++shift;
            ++lone;
        } else if (loneAt == lineFeed) {
            lineFeeds.add(lineFeed + shift + 1);
            ++shift;
            ++lone;
            ++found;
        } else {
            lineFeeds.add(lineFeed + shift);
            ++found;
        }
    }
}
