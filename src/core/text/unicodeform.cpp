#include "core/unicodeform.h"

#include "utf8sequence.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char surrogateLead = 0xED;
constexpr bool littleEndianHost = std::endian::native == std::endian::little;
constexpr unsigned char oddByteLead = 0xE0;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool isUtf16(UnicodeForm form) { return form == UnicodeForm::Utf16LE || form == UnicodeForm::Utf16BE; }
bool isLittleEndian(UnicodeForm form) { return form == UnicodeForm::Utf16LE || form == UnicodeForm::Utf32LE; }
std::size_t unitSize(UnicodeForm form) { return isUtf16(form) ? 2 : 4; }

std::string folded(std::string_view name)
{
    std::string result;
    for (const char c : name) {
        if (c != '-' && c != '_')
            result += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return result;
}

// UTF-8's pattern for any value up to 36 bits: the well-formed forms for characters, the
// surrogates' three bytes, and the first design's longer forms past U+10FFFF. Written at `out`;
// returns where it ends.
char* putValue(char* out, std::uint64_t value)
{
    if (value < 0x80) {
        *out++ = char(value);
        return out;
    }
    std::size_t length = 2;
    while (length < 7 && value >= (std::uint64_t(1) << (5 * length + 1)))
        ++length;
    const unsigned leadMarks = (0xFF00u >> length) & 0xFF;
    *out++ = char(leadMarks | unsigned(value >> (6 * (length - 1))));
    for (std::size_t i = length - 1; i-- > 0;)
        *out++ = char(0x80 | ((value >> (6 * i)) & 0x3F));
    return out;
}

void putValue(std::string& out, std::uint64_t value)
{
    char bytes[7];
    out.append(bytes, std::size_t(putValue(bytes, value) - bytes));
}

// The unit at `p`.
char32_t unitAt(UnicodeForm form, const unsigned char* p)
{
    switch (form) {
    case UnicodeForm::Utf16LE: return char32_t(p[0] | p[1] << 8);
    case UnicodeForm::Utf16BE: return char32_t(p[0] << 8 | p[1]);
    case UnicodeForm::Utf32LE: return char32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    case UnicodeForm::Utf32BE: return char32_t(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]));
    }
    return 0;
}

// The bits of eight bytes, read as a little-endian word, that are 0 where each of its units is
// ASCII: most of an effects file.
std::uint64_t nonAsciiMask(UnicodeForm form)
{
    switch (form) {
    case UnicodeForm::Utf16LE: return 0xFF80FF80FF80FF80ull;
    case UnicodeForm::Utf16BE: return 0x80FF80FF80FF80FFull;
    case UnicodeForm::Utf32LE: return 0xFFFFFF80FFFFFF80ull;
    case UnicodeForm::Utf32BE: return 0x80FFFFFF80FFFFFFull;
    }
    return ~std::uint64_t(0);
}

void putOddByte(std::string& out, unsigned char byte)
{
    out += char(oddByteLead);
    out += char(0x80 | byte >> 6);
    out += char(0x80 | (byte & 0x3F));
}

void putUnit(std::string& out, UnicodeForm form, std::uint32_t unit)
{
    const std::size_t size = unitSize(form);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (isLittleEndian(form) ? i : size - 1 - i);
        out += char((unit >> shift) & 0xFF);
    }
}

void putCodePoint(std::string& out, UnicodeForm form, char32_t codePoint)
{
    if (isUtf16(form) && codePoint > 0xFFFF) {
        putUnit(out, form, 0xD800 + ((codePoint - 0x10000) >> 10));
        putUnit(out, form, 0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
        putUnit(out, form, codePoint);
    }
}

// The escape at `p` for a surrogate or a value past U+10FFFF, its length and value, or 0.
std::size_t longEscape(const unsigned char* p, const unsigned char* end, std::uint64_t& value)
{
    const unsigned char lead = *p;
    std::size_t length = 0;
    if (lead == surrogateLead && end - p >= 2 && p[1] >= 0xA0 && p[1] <= 0xBF)
        length = 3;
    else if (lead == 0xF4 && end - p >= 2 && p[1] >= 0x90 && p[1] <= 0xBF)
        length = 4;
    else if (lead >= 0xF5 && lead <= 0xF7)
        length = 4;
    else if (lead >= 0xF8 && lead <= 0xFB)
        length = 5;
    else if (lead == 0xFC || lead == 0xFD)
        length = 6;
    else if (lead == 0xFE)
        length = 7;
    if (length == 0 || std::size_t(end - p) < length)
        return 0;
    value = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        value = value << 6 | (p[i] & 0x3F);
    }
    // A value past 32 bits (a seven-byte form with its top bits set) is no unit of UTF-32.
    return value <= 0xFFFFFFFFu ? length : 0;
}

// Encodes the sequences that start in [p, end) and returns where it stopped: at `end`, or, where
// more of the text follows, before the last bytes that could start a sequence still to be
// completed, so that every sequence is judged on the same bytes as in the whole text.
const unsigned char* encodeFrom(UnicodeForm form, const unsigned char* p, const unsigned char* end, bool last,
                                std::string& out)
{
    while (p < end && (last || std::size_t(end - p) >= UnicodeEncoder::longestSequence)) {
        char32_t codePoint = 0;
        std::uint64_t value = 0;
        if (const std::size_t length = utf8SequenceLength(p, end, codePoint)) {
            putCodePoint(out, form, codePoint);
            p += length;
        } else if (*p == oddByteLead && end - p >= 3 && p[1] >= 0x80 && p[1] <= 0x83 && isContinuation(p[2])) {
            out += char((p[1] & 0x03) << 6 | (p[2] & 0x3F));
            p += 3;
        } else if (const std::size_t escape = longEscape(p, end, value); escape && (isSurrogate(char32_t(value)) || !isUtf16(form))) {
            putUnit(out, form, std::uint32_t(value));
            p += escape;
        } else {
            putUnit(out, form, 0xDC00 + *p++);
        }
    }
    return p;
}

} // namespace

std::optional<UnicodeForm> unicodeFormNamed(std::string_view name)
{
    const std::string key = folded(name);
    if (key == "UTF16LE")
        return UnicodeForm::Utf16LE;
    if (key == "UTF16BE")
        return UnicodeForm::Utf16BE;
    if (key == "UTF32LE")
        return UnicodeForm::Utf32LE;
    if (key == "UTF32BE")
        return UnicodeForm::Utf32BE;
    return std::nullopt;
}

std::string_view unicodeFormName(UnicodeForm form)
{
    switch (form) {
    case UnicodeForm::Utf16LE: return "UTF-16LE";
    case UnicodeForm::Utf16BE: return "UTF-16BE";
    case UnicodeForm::Utf32LE: return "UTF-32LE";
    case UnicodeForm::Utf32BE: return "UTF-32BE";
    }
    return {};
}

std::optional<UnicodeForm> markedForm(std::string_view head)
{
    if (head.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return UnicodeForm::Utf32LE;
    if (head.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return UnicodeForm::Utf32BE;
    if (head.starts_with("\xFF\xFE"))
        return UnicodeForm::Utf16LE;
    if (head.starts_with("\xFE\xFF"))
        return UnicodeForm::Utf16BE;
    return std::nullopt;
}

std::size_t UnicodeDecoder::unitSize(UnicodeForm form) noexcept { return ::unitSize(form); }

std::optional<char32_t> UnicodeDecoder::unitOf(std::string_view bytes) const noexcept
{
    if (bytes.size() != ::unitSize(m_form))
        return std::nullopt;
    return unitAt(m_form, reinterpret_cast<const unsigned char*>(bytes.data()));
}

void UnicodeDecoder::startAfter(std::string_view before)
{
    const std::optional<char32_t> unit = unitOf(before);
    m_pairedBefore = isUtf16(m_form) && unit && isHighSurrogate(*unit);
}

void UnicodeDecoder::finishBefore(std::string_view next, std::string& out)
{
    const std::optional<char32_t> unit = unitOf(next);
    if (m_high && unit && isLowSurrogate(*unit))
        take(*unit, out);
    finish(out);
}

void UnicodeDecoder::take(char32_t unit, std::string& out)
{
    char bytes[2 * 7];
    out.append(bytes, std::size_t(take(unit, bytes) - bytes));
}

// At most 3 bytes a unit of UTF-16 (a pair's 4 for its two), and 3 more for a high surrogate
// held before it; at most 7 for one of UTF-32.
char* UnicodeDecoder::take(char32_t unit, char* out)
{
    if (m_pairedBefore) {
        m_pairedBefore = false;
        if (isLowSurrogate(unit))
            return out;
    }
    if (m_high) {
        const char32_t high = *m_high;
        m_high.reset();
        if (isLowSurrogate(unit))
            return putValue(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        out = putValue(out, high);
    }
    if (isUtf16(m_form) && isHighSurrogate(unit)) {
        m_high = unit;
        return out;
    }
    return putValue(out, unit);
}

// Whole units are decoded straight into `out`, grown at once by as much as they can take, and
// eight bytes at a time where they are all ASCII.
void UnicodeDecoder::decode(std::string_view part, std::string& out)
{
    const std::size_t size = unitSize(m_form);
    const auto* p = reinterpret_cast<const unsigned char*>(part.data());
    const unsigned char* const end = p + part.size();
    // A unit begun in the part before.
    while (m_partialSize > 0 && p < end) {
        m_partial[m_partialSize++] = *p++;
        if (m_partialSize == size) {
            m_partialSize = 0;
            take(unitAt(m_form, m_partial), out);
        }
    }
    const std::size_t units = std::size_t(end - p) / size;
    const std::size_t start = out.size();
    out.resize(start + units * (size == 2 ? 3 : 7) + 3);
    char* at = out.data() + start;
    const std::uint64_t mask = nonAsciiMask(m_form);
    const unsigned char* const wholeEnd = p + units * size;
    while (p < wholeEnd) {
        std::uint64_t word = 0;
        if (littleEndianHost && !m_high && !m_pairedBefore && wholeEnd - p >= 8 &&
            (std::memcpy(&word, p, 8), (word & mask) == 0)) {
            for (std::size_t i = 0; i < 8; i += size)
                *at++ = char(unitAt(m_form, p + i));
            p += 8;
            continue;
        }
        at = take(unitAt(m_form, p), at);
        p += size;
    }
    out.resize(std::size_t(at - out.data()));
    while (p < end)
        m_partial[m_partialSize++] = *p++;
}

void UnicodeDecoder::finish(std::string& out)
{
    if (m_high)
        putValue(out, *m_high);
    m_high.reset();
    for (std::size_t i = 0; i < m_partialSize; ++i)
        putOddByte(out, m_partial[i]);
    m_partialSize = 0;
}

void UnicodeEncoder::encode(std::string_view part, std::string& out)
{
    if (m_heldSize > 0) {
        // The held bytes are judged with enough of `part` after them to decide each of them.
        const std::size_t old = m_heldSize;
        const std::size_t taken = std::min(part.size(), longestSequence);
        std::memcpy(m_held + old, part.data(), taken);
        m_heldSize += taken;
        const unsigned char* stop = encodeFrom(m_form, m_held, m_held + m_heldSize, false, out);
        const std::size_t used = std::size_t(stop - m_held);
        if (used < old) {
            // `part` was too short to decide them: all of it is held with them.
            std::memmove(m_held, stop, m_heldSize - used);
            m_heldSize -= used;
            return;
        }
        m_heldSize = 0;
        part.remove_prefix(used - old);
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(part.data());
    const unsigned char* stop = encodeFrom(m_form, begin, begin + part.size(), false, out);
    m_heldSize = std::size_t(begin + part.size() - stop);
    std::memcpy(m_held, stop, m_heldSize);
}

void UnicodeEncoder::finish(std::string& out)
{
    encodeFrom(m_form, m_held, m_held + m_heldSize, true, out);
    m_heldSize = 0;
}

std::string encodeUnicodeForm(UnicodeForm form, std::string_view text)
{
    std::string out;
    out.reserve(text.size() * unitSize(form));
    UnicodeEncoder encoder(form);
    encoder.encode(text, out);
    encoder.finish(out);
    return out;
}
