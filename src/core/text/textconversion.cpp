#include "core/textconversion.h"

#include "core/textcodec.h"

#include <algorithm>
#include <atomic>
#include <optional>

// The text is cut into spans, each converted by a task of its own into a part of one rewrite
// of the whole text, so that the new bytes are made and their fresh memory is touched on every
// core, and the old text stays in the history's pieces untouched. A span is converted a
// stretch at a time, small enough that its bytes, their UTF-16 and the new bytes stay in the
// core's cache.

namespace {

using Offset = TextBuffer::Offset;

constexpr std::size_t stretchSize = 64 * 1024;

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where a stretch of `bytes` that should end at `end` (inside them) ends so that it decodes alone
// as it decodes in the whole text: there in a set of one byte a character; in UTF-8 at a byte no
// well-formed sequence before it takes in, which is one that is no continuation byte, or one
// with three more continuation bytes before it.
std::size_t stretchEnd(std::string_view bytes, std::size_t end, bool utf8)
{
    if (!utf8)
        return end;
    for (std::size_t back = 0; back <= 3 && back < end; ++back) {
        if (!isContinuation(bytes[end - back]))
            return end - back;
    }
    return end;
}

// Where the code point `character` first stands in `units`.
std::size_t unitIndexOf(std::u16string_view units, char32_t character)
{
    if (character <= 0xFFFF)
        return units.find(char16_t(character));
    const char16_t pair[] = {char16_t(0xD800 + ((character - 0x10000) >> 10)),
                             char16_t(0xDC00 + ((character - 0x10000) & 0x3FF))};
    return units.find(std::u16string_view(pair, 2));
}

// A set of one byte a character decodes each byte alone, so each byte has its own new bytes:
// a table of 256 entries writes the text without going through UTF-16, which costs three
// passes over every byte.
class ByteTable {
public:
    ByteTable(const TextCodec& from, const TextCodec& to)
    {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char in = char(byte);
            const std::u16string units = from.decode(std::string_view(&in, 1));
            Entry& entry = m_entries[byte];
            if (const std::optional<char32_t> unheld = to.firstUnheld(units)) {
                entry.unheld = *unheld;
                continue;
            }
            const std::string bytes = to.encode(units);
            entry.length = std::uint8_t(std::min(bytes.size(), sizeof entry.bytes));
            std::copy_n(bytes.begin(), entry.length, entry.bytes);
        }
    }

    // `bytes` written at `out`, which has space for four bytes each; the end of what was
    // written, or nothing with `unheld` at the first byte the set lacks.
    char* write(std::string_view bytes, char* out, std::size_t& unheld) const
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const Entry& entry = m_entries[static_cast<unsigned char>(bytes[i])];
            if (entry.unheld) {
                unheld = i;
                return nullptr;
            }
            std::copy_n(entry.bytes, sizeof entry.bytes, out);
            out += entry.length;
        }
        return out;
    }

    char32_t unheldOf(char byte) const { return m_entries[static_cast<unsigned char>(byte)].unheld; }
    std::uint8_t lengthOf(char byte) const { return m_entries[static_cast<unsigned char>(byte)].length; }

private:
    struct Entry {
        char bytes[4] = {};
        std::uint8_t length = 0;
        char32_t unheld = 0;  // the character, where the set lacks it
    };
    Entry m_entries[256];
};

// The text's pieces as they are while it is converted, each with the offset it starts at.
struct Pieces {
    std::vector<std::string_view> bytes;
    std::vector<Offset> starts;
    Offset size = 0;

    explicit Pieces(const TextBuffer& text)
    {
        text.forEachPiece(0, text.size(), [this](std::string_view piece) {
            bytes.push_back(piece);
            starts.push_back(size);
            size += piece.size();
            return true;
        });
    }

    std::size_t indexOf(Offset offset) const
    {
        return std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    }

    char byteAt(Offset offset) const
    {
        const std::size_t index = indexOf(offset);
        return bytes[index][std::size_t(offset - starts[index])];
    }

    // [from, to) to `visit`, piece by piece, until it returns false.
    template <typename Visit>
    void forEach(Offset from, Offset to, Visit&& visit) const
    {
        for (std::size_t index = indexOf(from); from < to; ++index) {
            const Offset inPiece = from - starts[index];
            const std::size_t length = std::size_t(std::min<Offset>(bytes[index].size() - inPiece, to - from));
            if (!visit(bytes[index].substr(std::size_t(inPiece), length)))
                return;
            from += length;
        }
    }
};

// Where a span that should end at `end` ends: where a stretch would, so that each span decodes
// alone as it decodes in the whole text.
Offset spanEnd(const Pieces& pieces, Offset end, bool utf8)
{
    if (!utf8 || end >= pieces.size)
        return std::min(end, pieces.size);
    for (Offset back = 0; back <= 3 && back < end; ++back) {
        if (!isContinuation(pieces.byteAt(end - back)))
            return end - back;
    }
    return end;
}

// One span of the text written in the other set, into its part of the rewrite.
class SpanConverter {
public:
    SpanConverter(const TextCodec& from, const TextCodec& to, const ByteTable* table, const std::vector<Offset>& asked,
                  Offset start, TextBuffer::Rewrite::Part& part)
        : m_from(from), m_to(to), m_table(table), m_asked(asked), m_found(asked.size()), m_start(start), m_part(part)
    {
    }

    // Takes in the bytes that follow; false once a character is found that `to` lacks.
    bool take(std::string_view bytes)
    {
        if (m_table)
            return takeByTable(bytes);
        while (!bytes.empty()) {
            const std::size_t taken = std::min(bytes.size(), stretchSize + 1 - m_pending.size());
            m_pending.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (m_pending.size() > stretchSize && !convert(stretchEnd(m_pending, stretchSize, m_from.isUtf8())))
                return false;
        }
        return true;
    }

    bool finish() { return !m_unheld && convert(m_pending.size()); }

    Offset written() const noexcept { return m_length; }
    // Where each offset asked for that lies in the span stands in its new bytes.
    std::optional<Offset> found(std::size_t index) const { return m_found[index]; }
    const std::optional<UnheldCharacter>& unheld() const noexcept { return m_unheld; }

private:
    bool takeByTable(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::string_view stretch = bytes.substr(0, stretchSize);
            m_newBytes.resize(4 * stretch.size());
            std::size_t unheld = 0;
            char* end = m_table->write(stretch, m_newBytes.data(), unheld);
            if (!end) {
                m_unheld = UnheldCharacter{m_table->unheldOf(stretch[unheld]), m_start + unheld};
                return false;
            }
            for (std::size_t i = 0; i < m_asked.size(); ++i) {
                if (m_asked[i] >= m_start && m_asked[i] < m_start + stretch.size()) {
                    Offset at = m_length;
                    for (const char byte : stretch.substr(0, std::size_t(m_asked[i] - m_start)))
                        at += m_table->lengthOf(byte);
                    m_found[i] = at;
                }
            }
            const std::size_t length = std::size_t(end - m_newBytes.data());
            m_part.replace(m_start, m_start + stretch.size(), std::string_view(m_newBytes.data(), length));
            m_length += length;
            m_start += stretch.size();
            bytes.remove_prefix(stretch.size());
        }
        return true;
    }

    // The first `count` bytes pending written in `to`.
    bool convert(std::size_t count)
    {
        if (count == 0)
            return true;
        m_units.resize(count);
        m_units.resize(m_from.decode(m_pending.data(), count, m_units.data()));
        if (const std::optional<char32_t> unheld = m_to.firstUnheld(m_units)) {
            const std::size_t index = unitIndexOf(m_units, *unheld);
            m_unheld = UnheldCharacter{*unheld, m_start + m_from.encode(std::u16string_view(m_units).substr(0, index)).size()};
            return false;
        }
        for (std::size_t i = 0; i < m_asked.size(); ++i) {
            if (m_asked[i] >= m_start && m_asked[i] < m_start + count) {
                const std::u16string before = m_from.decode(std::string_view(m_pending).substr(0, std::size_t(m_asked[i] - m_start)));
                m_found[i] = m_length + m_to.encode(before).size();
            }
        }
        const std::string bytes = m_to.encode(m_units);
        m_part.replace(m_start, m_start + count, bytes);
        m_length += bytes.size();
        m_pending.erase(0, count);
        m_start += count;
        return true;
    }

    const TextCodec& m_from;
    const TextCodec& m_to;
    const ByteTable* m_table;
    const std::vector<Offset>& m_asked;
    std::vector<std::optional<Offset>> m_found;
    Offset m_start = 0;  // the text's offset of m_pending's first byte
    TextBuffer::Rewrite::Part& m_part;
    Offset m_length = 0;  // new bytes written so far
    std::string m_pending;
    std::string m_newBytes;  // a stretch's new bytes, on the table's road
    std::u16string m_units;
    std::optional<UnheldCharacter> m_unheld;
};

} // namespace

struct ConvertedText::Made {
    TextBuffer::Rewrite rewrite;
    std::vector<TextBuffer::Rewrite::Part> parts;
};

ConvertedText::ConvertedText(std::unique_ptr<Made> made, Offset size, std::vector<Offset> positions)
    : m_made(std::move(made)), m_size(size), m_positions(std::move(positions))
{
}

ConvertedText::ConvertedText(ConvertedText&&) noexcept = default;
ConvertedText& ConvertedText::operator=(ConvertedText&&) noexcept = default;
ConvertedText::~ConvertedText() = default;

void ConvertedText::commit(TextSelection before)
{
    m_made->rewrite.commit(m_made->parts, before);
    m_made.reset();
}

std::variant<ConvertedText, UnheldCharacter> convertedText(TextBuffer& text, const TextCodec& from, const TextCodec& to,
                                                           std::vector<TextBuffer::Offset> positions,
                                                           const Parallelism& parallelism)
{
    const Pieces pieces(text);
    const Offset spanSize = std::max<Offset>(parallelism.spanSize, 4);
    std::vector<Offset> cuts {0};
    while (cuts.back() < pieces.size)
        cuts.push_back(std::max(cuts.back() + 1, spanEnd(pieces, cuts.back() + spanSize, from.isUtf8())));
    const std::size_t count = cuts.size() - 1;

    std::unique_ptr<ConvertedText::Made> made(new ConvertedText::Made {TextBuffer::Rewrite(text, 0, pieces.size), {}});
    std::vector<std::optional<SpanConverter>> spans(count);
    made->parts.reserve(count);
    for (std::size_t span = 0; span < count; ++span) {
        // Space for the span's bytes and some grown by a few characters of more bytes.
        const Offset length = cuts[span + 1] - cuts[span];
        made->parts.push_back(made->rewrite.part(cuts[span], length + length / 8 + 4096));
    }
    // A span after one that found a character the set lacks need not be converted at all.
    const std::optional<ByteTable> table = from.isUtf8() ? std::nullopt : std::optional<ByteTable>(std::in_place, from, to);
    std::atomic<std::size_t> firstUnheld {count};
    runTasks(count, parallelism, [&](std::size_t span) {
        if (span > firstUnheld.load(std::memory_order_relaxed))
            return;
        SpanConverter& converter = spans[span].emplace(from, to, table ? &*table : nullptr, positions, cuts[span], made->parts[span]);
        bool whole = true;
        pieces.forEach(cuts[span], cuts[span + 1], [&](std::string_view bytes) { return whole = converter.take(bytes); });
        if (!whole || !converter.finish()) {
            std::size_t first = firstUnheld.load();
            while (span < first && !firstUnheld.compare_exchange_weak(first, span)) {
            }
        }
    });
    if (firstUnheld < count)
        return *spans[firstUnheld]->unheld();

    Offset written = 0;
    std::vector<Offset> found(positions.size(), Offset(-1));
    for (std::size_t span = 0; span < count; ++span) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (const std::optional<Offset> at = spans[span]->found(i))
                found[i] = written + *at;
        }
        written += spans[span]->written();
    }
    // An offset at the end of the text, or past it, stands at the end of the new one.
    for (Offset& at : found)
        at = std::min(at, written);
    return ConvertedText(std::move(made), written, std::move(found));
}
