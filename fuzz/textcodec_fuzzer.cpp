// The codec loses nothing: encode(decode(x)) == x for every byte string in every character
// set it handles, and decode stays within the one unit per byte the caller allocates. And
// what is typed is saved as its own bytes: any UTF-16 text encodes, in UTF-8, as each of its
// characters' UTF-8 bytes (an escape as its byte, a lone surrogate as U+FFFD), so that no
// character turns into a line break or anything else on the way out.
#include "fuzzcheck.h"
#include "core/textcodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

void appendUtf8(std::string& bytes, char32_t c)
{
    if (c < 0x80) {
        bytes += char(c);
    } else if (c < 0x800) {
        bytes += char(0xC0 | c >> 6);
        bytes += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += char(0xE0 | c >> 12);
        bytes += char(0x80 | (c >> 6 & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    } else {
        bytes += char(0xF0 | c >> 18);
        bytes += char(0x80 | (c >> 12 & 0x3F));
        bytes += char(0x80 | (c >> 6 & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    }
}

// The bytes a UTF-8 save must give for `text`, worked out one unit at a time.
std::string expectedUtf8(std::u16string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += char(unit - 0xDC00);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
                   && text[i + 1] <= 0xDFFF) {
            appendUtf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(bytes, 0xFFFD);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // UTF-8, single-byte sets with and without holes, and a multi-byte set read as UTF-8.
    static const std::vector<TextCodec> codecs = {
        TextCodec("UTF-8"), TextCodec("ANSI_X3.4-1968"), TextCodec("ISO-8859-1"),
        TextCodec("ISO-8859-15"), TextCodec("CP1252"), TextCodec("KOI8-R"), TextCodec("EUC-JP"),
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const TextCodec& codec : codecs) {
        // Exactly as many units as bytes, so that a sanitizer sees a unit written beyond them.
        const auto units = std::make_unique<char16_t[]>(size);
        const std::size_t count = codec.decode(bytes.data(), size, units.get());
        require(count <= size, "decode writes at most one unit per byte");
        require(codec.encode(std::u16string_view(units.get(), count)) == bytes, "encode(decode(x)) == x");
    }

    // The same bytes read as UTF-16 units, little-endian: text as a user could type or paste it.
    std::u16string typed(size / 2, u'\0');
    for (std::size_t i = 0; i < typed.size(); ++i)
        typed[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    require(codecs.front().encode(typed) == expectedUtf8(typed), "every typed character is its own bytes");
    return 0;
}
