#pragma once

#include "core/parallelism.h"
#include "core/textbuffer.h"

#include <memory>
#include <variant>
#include <vector>

class TextCodec;

// A character of the text that the set it is to be written in cannot hold, and the byte of the
// text it starts at.
struct UnheldCharacter {
    char32_t character = 0;
    TextBuffer::Offset offset = 0;
};

class ConvertedText;

// Every character of `text`, read through `from`, written in `to`'s set; a byte that is no
// character in `from` stays that byte. Where `to` cannot hold a character, the first such one
// instead. The new bytes are made span by span on every core, each span's in blocks of its
// own; the text is not changed until the result is committed.
std::variant<ConvertedText, UnheldCharacter> convertedText(TextBuffer& text, const TextCodec& from, const TextCodec& to,
                                                           std::vector<TextBuffer::Offset> positions = {},
                                                           const Parallelism& parallelism = {});

// A text written in another set, made beside the text and not put in yet.
class ConvertedText {
public:
    using Offset = TextBuffer::Offset;

    ConvertedText(ConvertedText&&) noexcept;
    ConvertedText& operator=(ConvertedText&&) noexcept;
    ~ConvertedText();

    // The size of the new text.
    Offset size() const noexcept { return m_size; }
    // Where each of the offsets asked for (each at the start of a character) lies in it.
    const std::vector<Offset>& positions() const noexcept { return m_positions; }
    // The text it was made from, still as it was then, becomes the new one as one undo step,
    // which gives back the old text and `before` and copies nothing. Once only.
    void commit(TextSelection before = {});

private:
    friend std::variant<ConvertedText, UnheldCharacter> convertedText(TextBuffer&, const TextCodec&, const TextCodec&,
                                                                      std::vector<Offset>, const Parallelism&);
    struct Made;
    ConvertedText(std::unique_ptr<Made> made, Offset size, std::vector<Offset> positions);

    std::unique_ptr<Made> m_made;
    Offset m_size = 0;
    std::vector<Offset> m_positions;
};
