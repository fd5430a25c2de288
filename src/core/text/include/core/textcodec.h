#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicodeform.h"

// The lossless road between the effects file's bytes and the text pane's UTF-16 text, in the
// locale's character set. encode(decode(x)) == x for every byte string x: a byte that does not
// decode becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF for the bytes 0x80..0xFF, the
// only ones that need it in UTF-8 and the sets that extend ASCII), and encodes back to that
// byte. Every character, typed or pasted, encodes as its own bytes: nothing (U+2028, U+2029,
// U+FDD0 and U+FDD1 included) stands for a line break or anything else.
// UTF-8 and the single-byte sets are decoded as such; any other set is read as UTF-8 (see the
// constructor). A UTF-16 or UTF-32 text is held as UTF-8 (see UnicodeForm): its codec decodes
// and encodes as UTF-8's does, and fileForm() tells the file's roads how to read and write it.
class TextCodec {
public:
    // The character set of the current locale (nl_langinfo(CODESET)); the shell calls
    // setlocale(LC_ALL, "") before.
    static TextCodec forLocale();
    explicit TextCodec(std::string_view charsetName);
    // The set named `name` (iconv's names and aliases, in any case) where it is one the program
    // holds losslessly: UTF-8, UTF-16 and UTF-32 in either byte order, and every set of one byte
    // a character. Its charsetName() is the name the table of sets gives it where it is one of
    // them, whatever alias named it ("cp1252", "latin1"); nothing for a set iconv does not know
    // or one of several bytes a character.
    static std::optional<TextCodec> find(std::string_view name);

    const std::string& charsetName() const noexcept { return m_charset; }
    // UTF-8, or a set of one byte a character (every other set is read as UTF-8).
    bool isUtf8() const noexcept { return m_utf8; }
    // UTF-16 and UTF-32: the form of the file, whose text is held as UTF-8.
    std::optional<UnicodeForm> fileForm() const noexcept { return m_form; }
    // The same set by the same name.
    friend bool operator==(const TextCodec& a, const TextCodec& b) { return a.m_charset == b.m_charset; }

    // Writes at most `size` UTF-16 code units to `out` and returns how many it wrote.
    std::size_t decode(const char* data, std::size_t size, char16_t* out) const;
    std::u16string decode(std::string_view bytes) const;

    std::string encode(std::u16string_view text) const;

    // The first character of `text` that this set cannot hold, which encode would write as UTF-8
    // in a file of another set; nothing when every one fits. An escape is a byte and always fits;
    // a surrogate without its partner is no character and never does.
    std::optional<char32_t> firstUnheld(std::u16string_view text) const;

private:
    void buildByteTable();
    void encodeSingleByte(std::u16string_view text, std::string& bytes) const;

    std::string m_charset;
    bool m_utf8 = true;
    std::optional<UnicodeForm> m_form;
    bool m_asciiIdentity = true;             // bytes 0..127 decode to U+0000..U+007F
    char16_t m_byteToUnit[256] = {};         // single-byte sets: what each byte decodes to
    std::vector<std::uint8_t> m_unitToByte;  // single-byte sets: the byte a unit may come from
};
