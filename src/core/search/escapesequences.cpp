#include "core/textcodec.h"
#include "core/textsearch.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The `digits` hex digits after `at`, or -1 when there are not that many.
long hexNumber(std::string_view text, std::size_t at, std::size_t digits)
{
    // Callers pass `at` no further than the end. For example, "\x4" at the end leaves one byte
    // where two are needed, so -1.
    if (text.size() - at < digits)
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0)
            return -1;
        // For example, "4F" gives 4 * 16 + 15 = 79.
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

std::string expandEscapes(std::string_view typed, const std::function<std::string(char32_t)>& encode)
{
    std::string bytes;
    bytes.reserve(typed.size());
    for (std::size_t at = 0; at < typed.size(); ++at) {
        // A backslash that ends the text is copied as it stands.
        if (typed[at] != '\\' || at + 1 == typed.size()) {
            bytes += typed[at];
            continue;
        }
        switch (typed[at + 1]) {
        case 'n': bytes += "\r\n"; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case '\\': bytes += '\\'; break;
        case 'x': {
            const long value = hexNumber(typed, at + 2, 2);
            if (value < 0)
                throw SearchError(SearchError::Reason::HexEscapeDigits, {}, at);
            // Two hex digits give at most 0xFF, which goes in as that raw byte and is not encoded.
            bytes += char(value);
            at += 2;
            break;
        }
        case 'u': {
            const long value = hexNumber(typed, at + 2, 4);
            if (value < 0)
                throw SearchError(SearchError::Reason::UnicodeEscapeDigits, {}, at);
            // Half of a surrogate pair stands for no character on its own.
            if (value >= 0xD800 && value <= 0xDFFF)
                throw SearchError(SearchError::Reason::SurrogateEscape, std::string(typed.substr(at + 2, 4)), at);
            bytes += encode(char32_t(value));
            at += 4;
            break;
        }
        default:
            bytes += '\\';
            // This skips the ++at below, so the byte after the backslash is read anew next round
            // and may start an escape itself.
            continue;
        }
        // This steps over the escape letter; the loop's own ++at then moves past it.
        ++at;
    }
    return bytes;
}

std::string expandEscapes(std::string_view typed, const TextCodec& codec)
{
    // Four hex digits are at most 0xFFFF, so the code point fits in one UTF-16 unit.
    return expandEscapes(typed, [&codec](char32_t codePoint) { return codec.encode(std::u16string(1, char16_t(codePoint))); });
}
