#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-16 and UTF-32 texts, in either byte order. Such a text is held as UTF-8, so that the
// pane, the search and the line-break rule see bytes of one kind only; the file is decoded into
// it when read and encoded back when written. Whatever is no character keeps an escape of its
// own, bytes that are no UTF-8, so that a file read and written unchanged comes back byte for
// byte:
// - a surrogate without its partner: its three bytes as UTF-8 would have them were it a
//   character (ED A0..BF 80..BF);
// - a UTF-32 value past U+10FFFF: the longer forms of UTF-8's first design, up to seven bytes
//   (F4 90.. to FE ..);
// - the odd bytes that end a file whose length is no whole number of units: each as a
//   three-byte form of a code point below U+0100 (E0 80..83 80..BF), which UTF-8 forbids.
// Any other byte that is no UTF-8 (one pasted from a text of another set) is written as the
// lone surrogate U+DC00 + byte, as Python's surrogateescape would.
// A byte-order mark that begins the file is the file's, not the text's: the file's roads leave
// it out of the text and write it first again (see EffectsText). A U+FEFF anywhere else is a
// character like any other.
enum class UnicodeForm { Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The form named so ("UTF-16LE"; any case, with or without the hyphen), if it is one.
std::optional<UnicodeForm> unicodeFormNamed(std::string_view name);
std::string_view unicodeFormName(UnicodeForm form);

// The form whose byte-order mark `head` starts with; UTF-32's are tried first, since FF FE 00 00
// also starts a UTF-16LE text whose first character is U+0000.
std::optional<UnicodeForm> markedForm(std::string_view head);

// Decodes a text in `form` that arrives in parts of any length into the UTF-8 it is held in.
class UnicodeDecoder {
public:
    explicit UnicodeDecoder(UnicodeForm form) : m_form(form) {}

    // Appends what `part` completes to `out`; at most twice its length plus 7 bytes.
    void decode(std::string_view part, std::string& out);
    // The end of the text: a surrogate still waiting for its partner and the odd bytes left.
    void finish(std::string& out);

    // A text cut into spans at whole units, each decoded by a decoder of its own, gives what
    // the whole text does when each decoder is told of the units beside its span: a pair split
    // by the cut is the span's before it.
    // Before the first decode(), for a span that follows another: `before` is the unit just
    // before it, and a low surrogate that starts the span is its partner's where it is a high one.
    void startAfter(std::string_view before);
    // Instead of finish(), for a span that more of the text follows: `next` is the unit just
    // after it, the partner of a high surrogate that ends the span where it is a low one.
    void finishBefore(std::string_view next, std::string& out);

    static std::size_t unitSize(UnicodeForm form) noexcept;

private:
    void take(char32_t unit, std::string& out);
    char* take(char32_t unit, char* out);
    // The unit `bytes` hold, if they hold a whole one.
    std::optional<char32_t> unitOf(std::string_view bytes) const noexcept;

    UnicodeForm m_form;
    unsigned char m_partial[4] = {};
    std::size_t m_partialSize = 0;
    std::optional<char32_t> m_high;   // UTF-16: a high surrogate, waiting for its low one
    bool m_pairedBefore = false;      // the first unit is the low half of a pair begun before
};

// Encodes a text held as UTF-8 that arrives in parts of any length, cut anywhere (inside a
// character or an escape), into `form`: exactly what the whole text would become at once.
class UnicodeEncoder {
public:
    // The longest sequence a character or an escape takes.
    static constexpr std::size_t longestSequence = 7;

    explicit UnicodeEncoder(UnicodeForm form) : m_form(form) {}

    // Appends what `part` completes to `out`; the last bytes that may start a character still
    // to be completed wait for the next part.
    void encode(std::string_view part, std::string& out);
    // The end of the text: what waits is encoded as it stands.
    void finish(std::string& out);

private:
    UnicodeForm m_form;
    // The bytes waiting, and as many of the next part as decide them.
    unsigned char m_held[2 * longestSequence] = {};
    std::size_t m_heldSize = 0;
};

// The text held as UTF-8 written in `form`.
std::string encodeUnicodeForm(UnicodeForm form, std::string_view text);
