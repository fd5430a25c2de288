#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/textbuffer.h"
#include "core/textcodec.h"

// The effects file as a text in its character set. An 8-bit or UTF-8 file is its text byte for
// byte, line breaks made CR LF; a UTF-16 or UTF-32 one is decoded into the UTF-8 its text is
// held in (see UnicodeForm) and written back in its own form, so that its line breaks become
// CR LF in that form rather than bytes 0D 0A among its units.
struct EffectsText {
    TextBuffer::Loaded loaded;
    TextCodec codec;
    // A set of several bytes a character that the text looks like, but is not read in.
    std::string lookalike;
};

// Reads the file at `path` in `chosen`, or where none is chosen in the set its bytes tell: a
// byte-order mark of UTF-16 or UTF-32 first, then CharacterSetSampler's guess, with the locale's
// set and the user's language for what the bytes leave open. Every text is read span by span
// on `parallelism`'s cores: an 8-bit or UTF-8 one byte for byte, its set guessed from a sample
// read before it; a UTF-16 or UTF-32 one decoded span by span. Throws as readEffectsFile does.
EffectsText readEffectsText(const std::string& path, const std::optional<TextCodec>& chosen,
                            const std::atomic<bool>* cancelled = nullptr,
                            const std::function<void(TextBuffer::Offset done, TextBuffer::Offset total)>& progress = {},
                            const Parallelism& parallelism = {});

// The text written to `path` in its codec's file form: byte for byte for every set but UTF-16
// and UTF-32, which are encoded first. Throws as writeEffectsFile does, which it writes through.
void writeEffectsText(const std::string& path, const TextBuffer& text, const TextCodec& codec);
