#pragma once

#include "core/textbuffer.h"

#include <string>
#include <variant>
#include <vector>

class TextCodec;

// A character of the text that the set it is to be written in cannot hold, and the byte of the
// text it starts at.
struct UnheldCharacter {
    char32_t character = 0;
    TextBuffer::Offset offset = 0;
};

struct ConvertedText {
    std::string bytes;
    // Where each of the offsets asked for (each at the start of a character) lies in `bytes`.
    std::vector<TextBuffer::Offset> positions;
};

// Every character of `text`, read through `from`, written in `to`'s set; a byte that is no
// character in `from` stays that byte. Where `to` cannot hold a character, the first such one
// instead. The text is taken a stretch at a time, so that no more than the new bytes and a
// stretch are held beside it.
std::variant<ConvertedText, UnheldCharacter> convertedText(const TextBuffer& text, const TextCodec& from,
                                                           const TextCodec& to,
                                                           std::vector<TextBuffer::Offset> positions = {});
