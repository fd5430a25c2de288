#include "core/textcodec.h"

#include "core/charactersets.h"
#include "core/hugepages.h"
#include "utf8sequence.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
#include <emmintrin.h>
#endif

namespace {

// A byte b that travels as a lone surrogate is U+DC00 + b, as in Python's surrogateescape.
// Only the bytes 0x80..0xFF ever need it in UTF-8 and in the sets that extend ASCII.
constexpr char16_t escapeBase = 0xDC00;
constexpr char32_t replacementCharacter = 0xFFFD;

bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isEscape(char16_t unit) { return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

bool isUtf8Name(std::string_view name)
{
    std::string folded;
    for (const char c : name) {
        if (c != '-' && c != '_')
            folded += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return folded == "UTF8";
}

// Copies the run of ASCII bytes at `p`, sixteen at a time while a whole block is ASCII: the
// load path of a large file spends most of its time here.
void widenAscii(const unsigned char*& p, const unsigned char* end, char16_t*& out)
{
#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
        p += 16;
        out += 16;
    }
#else
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    while (end - p >= 16) {
        std::uint64_t words[2];
        std::memcpy(words, p, sizeof words);
        if ((words[0] | words[1]) & highBits)
            break;
        for (int i = 0; i < 16; ++i)
            out[i] = p[i];
        p += 16;
        out += 16;
    }
#endif
    while (p < end && *p < 0x80)
        *out++ = *p++;
}

// Every unit is at most one per byte: 1 byte -> 1 unit at worst, 4 bytes -> 2 units.
std::size_t decodeUtf8(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    char16_t* const start = out;
    while (p < end) {
        if (*p < 0x80) {
            widenAscii(p, end, out);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceLength(p, end, codePoint);
        if (length == 0) {
            *out++ = char16_t(escapeBase + *p++);
        } else if (codePoint > 0xFFFF) {
            *out++ = char16_t(0xD800 + ((codePoint - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            p += length;
        } else {
            *out++ = char16_t(codePoint);
            p += length;
        }
    }
    return std::size_t(out - start);
}

std::size_t decodeSingleByte(const unsigned char* p, const unsigned char* end, char16_t* out,
                             const char16_t* table, bool asciiIdentity)
{
    char16_t* const start = out;
    while (p < end) {
        if (asciiIdentity && *p < 0x80)
            widenAscii(p, end, out);
        else
            *out++ = table[*p++];
    }
    return std::size_t(out - start);
}

// Collects the encoded bytes in a small buffer, so that the loop does not pay for a bounds
// check of the growing string on every byte.
class ByteSink {
public:
    explicit ByteSink(std::string& bytes) : m_bytes(bytes) {}
    ~ByteSink() { flush(); }
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void put(char byte)
    {
        if (m_used == sizeof m_buffer)
            flush();
        m_buffer[m_used++] = byte;
    }

    void putUtf8(char32_t codePoint)
    {
        if (m_used + 4 > sizeof m_buffer)
            flush();
        char* out = m_buffer + m_used;
        if (codePoint < 0x80) {
            *out++ = char(codePoint);
        } else if (codePoint < 0x800) {
            *out++ = char(0xC0 | codePoint >> 6);
            *out++ = char(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            *out++ = char(0xE0 | codePoint >> 12);
            *out++ = char(0x80 | (codePoint >> 6 & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        } else {
            *out++ = char(0xF0 | codePoint >> 18);
            *out++ = char(0x80 | (codePoint >> 12 & 0x3F));
            *out++ = char(0x80 | (codePoint >> 6 & 0x3F));
            *out++ = char(0x80 | (codePoint & 0x3F));
        }
        m_used = std::size_t(out - m_buffer);
    }

    // The run of ASCII units at text[i], sixteen at a time while a whole group is ASCII: the
    // save path of a large text spends most of its time here. Advances `i` past them.
    void putAscii(std::u16string_view text, std::size_t& i)
    {
#if defined(__SSE2__) && !defined(QUILLSTONE_SCALAR)
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        while (text.size() - i >= 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
            const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, zero)) != 0xFFFF)
                break;
            if (m_used + 16 > sizeof m_buffer)
                flush();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m_buffer + m_used), _mm_packus_epi16(low, high));
            m_used += 16;
            i += 16;
        }
#endif
        while (i < text.size() && text[i] < 0x80)
            put(char(text[i++]));
    }

    void flush()
    {
        m_bytes.append(m_buffer, m_used);
        m_used = 0;
    }

private:
    std::string& m_bytes;
    char m_buffer[4096];
    std::size_t m_used = 0;
};

// The units at `i` taken together as the code point they stand for: a surrogate pair as one,
// a lone surrogate as itself. Advances `i` past them.
char32_t takeCodePoint(std::u16string_view text, std::size_t& i)
{
    const char32_t unit = text[i++];
    if (isHighSurrogate(unit) && i < text.size() && isLowSurrogate(text[i]))
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
    return unit;
}

// What the effects file gets for a code point that is not an escape: its UTF-8 bytes, which is the codec for UTF-8 and, for a single-byte set, the
// fallback that keeps a character the set cannot hold instead of writing '?' in its place.
// A lone surrogate is no character at all; it is written as the replacement character the
// pane shows for it.
void putFallback(ByteSink& sink, char32_t codePoint)
{
    sink.putUtf8(isSurrogate(codePoint) ? replacementCharacter : codePoint);
}

void encodeUtf8(std::u16string_view text, std::string& bytes)
{
    ByteSink sink(bytes);
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            sink.putAscii(text, i);
        } else if (isEscape(unit)) {
            sink.put(char(unit - escapeBase));
            ++i;
        } else {
            putFallback(sink, takeCodePoint(text, i));
        }
    }
}

// One byte, alone, through iconv: the code points it decodes to (none when it is not a
// character by itself), or false when the set needs more bytes to say what it means.
bool convertByte(iconv_t converter, unsigned char byte, std::u32string& codePoints)
{
    codePoints.clear();
    char input = char(byte);
    char output[64];
    char* in = &input;
    char* out = output;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof output;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    if (converted == std::size_t(-1) && errno == EINVAL)
        return false;
    if (converted != std::size_t(-1))
        iconv(converter, nullptr, nullptr, &out, &outLeft);
    for (const char* at = output; at + 4 <= out; at += 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(at);
        codePoints += char32_t(b[0] | b[1] << 8 | b[2] << 16 | char32_t(b[3]) << 24);
    }
    if (converted == std::size_t(-1))
        codePoints.clear();
    return true;
}

} // namespace

TextCodec TextCodec::forLocale()
{
    return TextCodec(nl_langinfo(CODESET));
}

// A set that iconv does not know, or one that needs more than one byte for some characters and
// is not UTF-8 (EUC-JP, GB18030, Big5...), is read as UTF-8. Nothing is lost either way, since
// whatever does not decode travels as escapes; the multi-byte sets are left out because a
// lossless road through them would need their round trip checked character by character, and
// desktops that still run them are rare.
TextCodec::TextCodec(std::string_view charsetName)
    : m_charset(charsetName), m_form(unicodeFormNamed(charsetName))
{
    if (!isUtf8Name(m_charset) && !m_form)
        buildByteTable();
}

// Aliases are many and iconv has no call that names a set's canonical name, so a set is known
// by what it is: the same byte table as one in the table of sets is that set.
std::optional<TextCodec> TextCodec::find(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;   // iconv's own meanings: the locale's set, //TRANSLIT and the like
    if (isUtf8Name(name))
        return TextCodec("UTF-8");
    if (const std::optional<UnicodeForm> form = unicodeFormNamed(name))
        return TextCodec(unicodeFormName(*form));
    for (const CharacterSet& set : characterSets()) {
        if (sameIgnoringCase(set.name, name))
            return TextCodec(set.name);
    }
    TextCodec named(name);
    if (named.m_utf8)
        return std::nullopt;
    for (const CharacterSet& set : characterSets()) {
        if (set.script == Script::Unicode)
            continue;
        TextCodec known(set.name);
        if (std::equal(std::begin(known.m_byteToUnit), std::end(known.m_byteToUnit), std::begin(named.m_byteToUnit)))
            return known;
    }
    return named;
}

void TextCodec::buildByteTable()
{
    const iconv_t converter = iconv_open("UTF-32LE", m_charset.c_str());
    if (converter == iconv_t(-1))
        return;
    std::vector<std::uint8_t> unitToByte(0x10000);
    char16_t byteToUnit[256] = {};
    bool singleByte = true;
    std::u32string codePoints;
    for (int byte = 0; byte < 256 && singleByte; ++byte) {
        singleByte = convertByte(converter, std::uint8_t(byte), codePoints);
        const char32_t codePoint = codePoints.size() == 1 ? codePoints[0] : 0xFFFFFFFF;
        const bool usable = codePoint <= 0xFFFF && !isSurrogate(codePoint);
        // A unit that an earlier byte gives already would leave encode two bytes to choose from.
        const std::uint8_t earlier = usable ? unitToByte[codePoint] : 0;
        const bool taken = usable && earlier < byte && byteToUnit[earlier] == codePoint;
        byteToUnit[byte] = usable && !taken ? char16_t(codePoint) : char16_t(escapeBase + byte);
        unitToByte[byteToUnit[byte]] = std::uint8_t(byte);
    }
    iconv_close(converter);
    if (!singleByte)
        return;

    m_utf8 = false;
    std::memcpy(m_byteToUnit, byteToUnit, sizeof byteToUnit);
    m_unitToByte = std::move(unitToByte);
    for (int byte = 0; byte < 0x80; ++byte)
        m_asciiIdentity = m_asciiIdentity && m_byteToUnit[byte] == byte;
}

std::size_t TextCodec::decode(const char* data, std::size_t size, char16_t* out) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (m_utf8)
        return decodeUtf8(p, p + size, out);
    return decodeSingleByte(p, p + size, out, m_byteToUnit, m_asciiIdentity);
}

std::u16string TextCodec::decode(std::string_view bytes) const
{
    std::u16string text;
    text.reserve(bytes.size());
    adviseHugePages(text.data(), text.capacity() * sizeof(char16_t));
    text.resize(bytes.size());
    text.resize(decode(bytes.data(), bytes.size(), text.data()));
    return text;
}

std::string TextCodec::encode(std::u16string_view text) const
{
    std::string bytes;
    bytes.reserve(text.size());
    adviseHugePages(bytes.data(), bytes.capacity());
    if (m_utf8)
        encodeUtf8(text, bytes);
    else
        encodeSingleByte(text, bytes);
    return bytes;
}

std::optional<char32_t> TextCodec::firstUnheld(std::u16string_view text) const
{
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0x80 && (m_utf8 || m_asciiIdentity)) {
            ++i;
            continue;
        }
        if (isEscape(unit)) {
            ++i;
            continue;
        }
        const char32_t codePoint = takeCodePoint(text, i);
        if (isSurrogate(codePoint))
            return codePoint;
        if (m_utf8)
            continue;
        if (codePoint > 0xFFFF || m_byteToUnit[m_unitToByte[codePoint]] != codePoint)
            return codePoint;
    }
    return std::nullopt;
}

void TextCodec::encodeSingleByte(std::u16string_view text, std::string& bytes) const
{
    ByteSink sink(bytes);
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        // The table holds one candidate byte for every unit; it is the one only if it decodes
        // back to the unit. Every escape this set decodes to is found here too.
        const std::uint8_t byte = m_unitToByte[unit];
        if (unit < 0x80 && m_asciiIdentity) {
            sink.putAscii(text, i);
        } else if (m_byteToUnit[byte] == unit) {
            sink.put(char(byte));
            ++i;
        } else if (isEscape(unit)) {
            sink.put(char(unit - escapeBase));
            ++i;
        } else {
            putFallback(sink, takeCodePoint(text, i));
        }
    }
}
