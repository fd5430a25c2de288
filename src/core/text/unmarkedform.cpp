/*
 * Guesses which UTF-16 or UTF-32 form a head of bytes without a byte-order mark is in.
 * unmarkedForm decodes the head and accepts UTF-32 little-endian, then big-endian, only when every
 * unit is a scalar value and few are U+0000. It then accepts UTF-16 only where zero bytes lean to
 * one side of each unit and the surrogates pair up. zeroBytePattern judges by the zero-byte counts
 * alone, with its own thresholds, no decoding and no least length. Both build on zeroBytesOf's
 * tally by offset modulo 4, and both return nothing when no form fits.
 */
#include "core/unmarkedform.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// A head shorter than this gets no guess from unmarkedForm: that is two UTF-32 units or four
// UTF-16 ones.
constexpr std::size_t leastBytes = 8;
// One zero byte among a few others is a stray one, not a pattern.
constexpr std::size_t leastZeros = 2;

// The zero bytes of `head` at each offset modulo 4, counted over whole UTF-32 units.
struct ZeroBytes {
    // Index k counts the zeros at offsets i with i % 4 == k; for example "a\0b\0" gives {0, 1, 0,
    // 1}.
    std::array<std::size_t, 4> at{};
    // Even offsets hold a UTF-16 unit's high byte in big-endian and odd offsets hold it in
    // little-endian, so zeros on a side point to BE or LE.
    std::size_t even() const noexcept { return at[0] + at[2]; }
    std::size_t odd() const noexcept { return at[1] + at[3]; }
    std::size_t all() const noexcept { return even() + odd(); }
};

// Counts over every byte it is given: unmarkedForm trims the head to whole four-byte groups first,
// while zeroBytePattern passes it whole.
ZeroBytes zeroBytesOf(std::string_view head)
{
    ZeroBytes zeros;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0')
            ++zeros.at[i % 4];
    }
    return zeros;
}

// Reads through unsigned char so that a byte above 0x7F does not sign-extend into the unit being
// built.
unsigned byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

char32_t unitAt(std::string_view head, std::size_t at, UnicodeForm form)
{
    switch (form) {
    case UnicodeForm::Utf16LE:
        return char32_t(byteAt(head, at) | byteAt(head, at + 1) << 8);
    case UnicodeForm::Utf16BE:
        return char32_t(byteAt(head, at) << 8 | byteAt(head, at + 1));
    case UnicodeForm::Utf32LE:
        // The top byte is widened to 32 bits before the shift by 24, since shifting an int byte of
        // 0x80 or more that far would overflow.
        return char32_t(byteAt(head, at) | byteAt(head, at + 1) << 8 | byteAt(head, at + 2) << 16 | std::uint32_t(byteAt(head, at + 3)) << 24);
    case UnicodeForm::Utf32BE:
        return char32_t(std::uint32_t(byteAt(head, at)) << 24 | byteAt(head, at + 1) << 16 | byteAt(head, at + 2) << 8 | byteAt(head, at + 3));
    }
    // Reached only for a form outside the four cases.
    return 0;
}

bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether the whole units of `head` are text in `form`: characters, each surrogate with its
// partner (one cut off by the head's end is not held against it), and few of them U+0000.
bool unitsAreText(std::string_view head, UnicodeForm form)
{
    // A trailing partial unit is dropped: 10 bytes read as UTF-32 give 2 units, and the last 2
    // bytes are never read.
    const std::size_t size = UnicodeDecoder::unitSize(form);
    const std::size_t units = head.size() / size;
    std::size_t nulls = 0;
    bool waitingForLow = false;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(head, i * size, form);
        if (unit == 0)
            ++nulls;
        // In UTF-32 each unit must be a scalar value on its own; surrogates are never paired here.
        if (size == 4) {
            if (unit > 0x10FFFF || isSurrogate(unit))
                return false;
            continue;
        }
        // A low surrogate is allowed only right after a high one, and after a high one only a low
        // one will do. D83D DE00 passes; DE00 alone or D83D 0041 fails. A high surrogate as the
        // last unit leaves waitingForLow set and still passes.
        if (waitingForLow != isLowSurrogate(unit))
            return false;
        waitingForLow = isHighSurrogate(unit);
    }
    // At most one U+0000 per 64 units: 128 units allow 2, and 63 units allow none.
    return nulls * 64 <= units;
}

} // namespace

std::optional<UnicodeForm> unmarkedForm(std::string_view head)
{
    if (head.size() < leastBytes)
        return std::nullopt;
    // UTF-32 is tried first because its range test rejects most other text; "abcd" read as
    // UTF-32LE is 0x64636261, far above 0x10FFFF.
    for (const UnicodeForm form : {UnicodeForm::Utf32LE, UnicodeForm::Utf32BE}) {
        if (unitsAreText(head, form))
            return form;
    }
    // Only whole four-byte groups are counted, so of 10 bytes the first 8 are used.
    const ZeroBytes zeros = zeroBytesOf(head.substr(0, head.size() / 4 * 4));
    const std::size_t units = head.size() / 2;
    // The side expected to hold the zeros needs at least two of them and one per 128 units, and
    // the other side may have at most a sixteenth as many. For example, 200 bytes (100 units) with
    // 40 odd zeros pass with up to 2 even ones.
    const auto oneSided = [units](std::size_t many, std::size_t few) {
        return many >= leastZeros && many * 128 >= units && few * 16 <= many;
    };
    if (oneSided(zeros.odd(), zeros.even()) && unitsAreText(head, UnicodeForm::Utf16LE))
        return UnicodeForm::Utf16LE;
    if (oneSided(zeros.even(), zeros.odd()) && unitsAreText(head, UnicodeForm::Utf16BE))
        return UnicodeForm::Utf16BE;
    return std::nullopt;
}

std::optional<UnicodeForm> zeroBytePattern(std::string_view head)
{
    const ZeroBytes zeros = zeroBytesOf(head);
    if (zeros.all() == 0)
        return std::nullopt;
    // The floor of 1 keeps a head under four bytes from meeting the half-units test without a
    // single zero.
    const std::size_t units32 = std::max<std::size_t>(head.size() / 4, 1);
    // UTF-32: every unit's top byte zero, and the one beside it nearly always.
    if (zeros.at[3] == head.size() / 4 && zeros.at[2] * 2 >= units32 && zeros.at[0] * 4 <= zeros.at[3])
        return UnicodeForm::Utf32LE;
    if (zeros.at[0] == (head.size() + 3) / 4 && zeros.at[1] * 2 >= units32 && zeros.at[3] * 4 <= zeros.at[0])
        return UnicodeForm::Utf32BE;
    const std::size_t units = std::max<std::size_t>(head.size() / 2, 1);
    const auto oneSided = [units](std::size_t many, std::size_t few) {
        // Needs one zero per 64 units rather than unmarkedForm's 128, since no decoding backs this
        // guess.
        return many >= leastZeros && many * 64 >= units && few * 16 <= many;
    };
    if (oneSided(zeros.odd(), zeros.even()))
        return UnicodeForm::Utf16LE;
    if (oneSided(zeros.even(), zeros.odd()))
        return UnicodeForm::Utf16BE;
    return std::nullopt;
}
