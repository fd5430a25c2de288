#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/textbuffer.h"
#include "core/textcodec.h"

// The effects file as a text in its character set. An 8-bit or UTF-8 file is its text byte for
// byte, line breaks made CR LF; a UTF-16 or UTF-32 one is decoded into the UTF-8 its text is
// held in (see UnicodeForm) and written back in its own form, so that its line breaks become
// CR LF in that form rather than bytes 0D 0A among its units.
struct EffectsText {
    TextBuffer::Loaded loaded;
    TextCodec codec;
    // A set that the text looks like, but is not read in: one of several bytes a character, or
    // UTF-16 or UTF-32 read byte for byte.
    std::string lookalike;
    // The file begins with the byte-order mark of the set it is read in. The mark is the file's,
    // not the text's: the text starts after it, so that no edit, caret motion or copy reaches
    // it, and a save writes it first again.
    bool marked = false;
};

// The byte-order mark a file in `codec`'s set may begin with: UTF-8's, and UTF-16's and
// UTF-32's in their byte order; empty for every other set.
std::string_view byteOrderMark(const TextCodec& codec);

// Reads the file at `path` in `chosen`, or where none is chosen in the set its bytes tell: a
// byte-order mark of UTF-8, UTF-16 or UTF-32 first (a mark of the set read in is left out of
// the text and told by `marked`), then the zero bytes of UTF-16 or UTF-32 without one
// (unmarkedForm), then CharacterSetSampler's guess, with the locale's set and the user's
// language for what the bytes leave open. A text read byte for byte whose zero bytes show the
// pattern of UTF-16 or UTF-32 all the same keeps its CR and LF bytes as they are, and its
// lookalike names the form. Every text is read span by span
// on `parallelism`'s cores: an 8-bit or UTF-8 one byte for byte, its set guessed from a sample
// read before it; a UTF-16 or UTF-32 one decoded span by span. Throws as readEffectsFile does.
EffectsText readEffectsText(const std::string& path, const std::optional<TextCodec>& chosen,
                            const std::atomic<bool>* cancelled = nullptr,
                            const std::function<void(TextBuffer::Offset done, TextBuffer::Offset total)>& progress = {},
                            const Parallelism& parallelism = {});

// The text written to `path` in its codec's file form: byte for byte for every set but UTF-16
// and UTF-32, which are encoded first; `marked`, the set's byte-order mark before it. Throws as
// writeEffectsFile does, which it writes through.
void writeEffectsText(const std::string& path, const TextBuffer& text, const TextCodec& codec, bool marked = false);
