#include "core/textconversion.h"

#include "core/textcodec.h"

#include <algorithm>
#include <optional>

namespace {

using Offset = TextBuffer::Offset;

constexpr std::size_t stretchSize = 1 << 20;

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

class Converter {
public:
    Converter(const TextCodec& from, const TextCodec& to, std::vector<Offset> positions, Offset size)
        : m_from(from), m_to(to), m_asked(std::move(positions)), m_found(m_asked.size())
    {
        m_out.reserve(std::size_t(size + size / 8));
    }

    // Takes in the bytes of the next piece; false once a character is found that `to` lacks.
    bool take(std::string_view piece)
    {
        while (!piece.empty()) {
            const std::size_t taken = std::min(piece.size(), stretchSize + 1 - m_pending.size());
            m_pending.append(piece.substr(0, taken));
            piece.remove_prefix(taken);
            if (m_pending.size() > stretchSize && !convert(stretchEnd(m_pending, stretchSize, m_from.isUtf8())))
                return false;
        }
        return true;
    }

    std::variant<ConvertedText, UnheldCharacter> finish()
    {
        if (m_unheld || !convert(m_pending.size()))
            return *m_unheld;
        for (std::size_t i = 0; i < m_asked.size(); ++i) {
            if (m_asked[i] >= m_start)
                m_found[i] = m_out.size();
        }
        return ConvertedText{std::move(m_out), std::move(m_found)};
    }

private:
    // The first `count` bytes pending written in `to`.
    bool convert(std::size_t count)
    {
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
                m_found[i] = m_out.size() + m_to.encode(before).size();
            }
        }
        m_out += m_to.encode(m_units);
        m_pending.erase(0, count);
        m_start += count;
        return true;
    }

    const TextCodec& m_from;
    const TextCodec& m_to;
    std::vector<Offset> m_asked;
    std::vector<Offset> m_found;
    std::string m_out;
    std::string m_pending;
    Offset m_start = 0;  // the text's offset of m_pending's first byte
    std::u16string m_units;
    std::optional<UnheldCharacter> m_unheld;
};

} // namespace

std::variant<ConvertedText, UnheldCharacter> convertedText(const TextBuffer& text, const TextCodec& from,
                                                           const TextCodec& to, std::vector<TextBuffer::Offset> positions)
{
    Converter converter(from, to, std::move(positions), text.size());
    text.forEachPiece(0, text.size(), [&](std::string_view piece) { return converter.take(piece); });
    return converter.finish();
}
