#include "charactertables.h"

#include "core/textcodec.h"

#include <clocale>
#include <locale.h>
#include <new>
#include <optional>
#include <wctype.h>

namespace {

// pcre2_maketables' layout: 256 bytes of lower case, 256 of flipped case, ten class bitmaps of
// 32 bytes, 256 character types.
constexpr std::size_t flippedCase = 256;
constexpr std::size_t classBits = 512;
constexpr std::size_t characterTypes = classBits + 320;
enum ClassBitmap { space, xdigit, digit, upper, lower, word, graph, print, punct, cntrl };
enum CharacterType : std::uint8_t { typeSpace = 0x01, typeLetter = 0x02, typeLowerLetter = 0x04, typeDigit = 0x08, typeWord = 0x10 };

// The Unicode properties of a character, as glibc's C.UTF-8 locale holds them whatever the
// process's locale is; where that locale is missing, those of ASCII alone.
class UnicodeProperties {
public:
    UnicodeProperties()
        : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)))
    {
        if (!m_locale)
            m_locale = newlocale(LC_CTYPE_MASK, "POSIX", locale_t(0));
        if (!m_locale)
            throw std::bad_alloc();
    }
    ~UnicodeProperties() { freelocale(m_locale); }
    UnicodeProperties(const UnicodeProperties&) = delete;
    UnicodeProperties& operator=(const UnicodeProperties&) = delete;

    char32_t toLower(char32_t c) const { return char32_t(towlower_l(wint_t(c), m_locale)); }
    char32_t toUpper(char32_t c) const { return char32_t(towupper_l(wint_t(c), m_locale)); }
    bool is(const char* name, char32_t c) const { return iswctype_l(wint_t(c), wctype_l(name, m_locale), m_locale) != 0; }

    // Unicode's simple case folding: the small letter of the capital, which takes ς to σ and
    // µ to μ; the dotted capital I and the dotless small i fold to themselves outside Turkish.
    char32_t folded(char32_t c) const
    {
        if (c == 0x130 || c == 0x131)
            return c;
        return toLower(toUpper(c));
    }

private:
    locale_t m_locale;
};

// The characters the bytes decode to, and back.
class ByteCharacters {
public:
    explicit ByteCharacters(const TextCodec& codec)
    {
        for (int byte = 0; byte < 256; ++byte) {
            const char in = char(byte);
            char16_t unit = 0;
            codec.decode(&in, 1, &unit);
            // A byte with no character decodes to a lone surrogate.
            m_characters[byte] = unit >= 0xD800 && unit <= 0xDFFF ? std::nullopt : std::optional<char32_t>(unit);
        }
    }

    std::optional<char32_t> at(int byte) const { return m_characters[byte]; }
    std::optional<std::uint8_t> byteOf(char32_t c) const
    {
        for (int byte = 0; byte < 256; ++byte) {
            if (m_characters[byte] == c)
                return std::uint8_t(byte);
        }
        return std::nullopt;
    }

private:
    std::array<std::optional<char32_t>, 256> m_characters;
};

} // namespace

CharacterTables::CharacterTables(const TextCodec& codec)
{
    const UnicodeProperties unicode;
    const ByteCharacters characters(codec);
    // Bytes fold to the byte of their folded character where the set holds it, else to the
    // first byte whose character folds alike.
    for (int byte = 0; byte < 256; ++byte) {
        m_folding.fold[byte] = std::uint8_t(byte);
        const std::optional<char32_t> c = characters.at(byte);
        if (!c)
            continue;
        const char32_t folded = unicode.folded(*c);
        std::optional<std::uint8_t> to = characters.byteOf(folded);
        for (int other = 0; !to && other <= byte; ++other) {
            if (characters.at(other) && unicode.folded(*characters.at(other)) == folded)
                to = std::uint8_t(other);
        }
        m_folding.fold[byte] = *to;
    }

    for (int byte = 0; byte < 256; ++byte) {
        m_pcre2[byte] = m_folding.fold[byte];
        m_pcre2[flippedCase + byte] = std::uint8_t(byte);
        const std::optional<char32_t> c = characters.at(byte);
        if (!c)
            continue;
        // The other case where it folds alike, so that a caseless regular expression matches
        // within what the literal scan calls one letter.
        const bool small = unicode.is("lower", *c);
        if (const auto other = characters.byteOf(small ? unicode.toUpper(*c) : unicode.toLower(*c));
            other && m_folding.fold[*other] == m_folding.fold[byte])
            m_pcre2[flippedCase + byte] = *other;

        const auto setBit = [&](ClassBitmap bitmap) { m_pcre2[classBits + 32 * bitmap + byte / 8] |= std::uint8_t(1 << (byte % 8)); };
        const bool alphanumeric = unicode.is("alnum", *c);
        if (unicode.is("digit", *c))
            setBit(digit);
        if (unicode.is("upper", *c))
            setBit(upper);
        if (small)
            setBit(lower);
        if (alphanumeric || *c == '_')
            setBit(word);
        if (unicode.is("space", *c))
            setBit(space);
        if (unicode.is("xdigit", *c))
            setBit(xdigit);
        if (unicode.is("graph", *c))
            setBit(graph);
        if (unicode.is("print", *c))
            setBit(print);
        if (unicode.is("punct", *c))
            setBit(punct);
        if (unicode.is("cntrl", *c))
            setBit(cntrl);

        std::uint8_t type = 0;
        if (unicode.is("space", *c))
            type |= typeSpace;
        if (unicode.is("alpha", *c))
            type |= typeLetter;
        if (small)
            type |= typeLowerLetter;
        if (unicode.is("digit", *c))
            type |= typeDigit;
        if (alphanumeric || *c == '_')
            type |= typeWord;
        m_pcre2[characterTypes + byte] = type;
    }
}
