#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/textbuffer.h"

class TextCodec;

// Between positions in the decoded text (UTF-16 units, as accessibility counts) and byte
// offsets in the buffer, without ever decoding the whole text: the text is cut into chunks of
// some 64 KB, each with its count of units, so that a position is found by summing the counts
// before it and decoding one chunk. A cut lies only before an ASCII byte, which no multi-byte
// character spans, so each chunk decodes alone to exactly its part of the whole.
//
// The counts are taken at the first question and kept in step with edits by recounting only
// the chunks an edit touched.
class TextUnitMap {
public:
    using Offset = TextBuffer::Offset;

    // What an edit did to the decoded text.
    struct UnitEdit {
        Offset at = 0;
        Offset removed = 0;
        Offset inserted = 0;
    };

    TextUnitMap(const TextBuffer& buffer, const TextCodec& codec);

    Offset units() const;
    // The units before the byte at `offset`, a character's first byte.
    Offset unitsBefore(Offset offset) const;
    // The first byte of the character that holds the unit at `units`; units() gives size().
    Offset byteOf(Offset units) const;
    // The nearest place where no character is cut, from `offset` back to `limit` at most, or
    // on to `limit` at most.
    Offset cutAtOrBefore(Offset offset, Offset limit) const;
    Offset cutAtOrAfter(Offset offset, Offset limit) const;
    // The text in [from, to) decoded.
    std::u16string decode(Offset from, Offset to) const;

    // The buffer's bytes [at, at + removed) became `inserted` bytes. Nothing is counted when no
    // question was asked yet; then the answer is empty.
    std::optional<UnitEdit> edited(Offset at, Offset removed, Offset inserted);
    // The whole text was replaced: counted afresh at the next question.
    void reset() { m_chunks.clear(); m_counted = false; }
    bool counted() const { return m_counted; }

private:
    struct Chunk {
        Offset bytes = 0;
        Offset units = 0;
    };

    void count() const;
    // The chunks that make up [from, to); `to` is a cut or the end of the text.
    std::vector<Chunk> countRange(Offset from, Offset to) const;
    // Where the chunk that starts at `from` ends: the first cut at least a chunk on, or `limit`.
    Offset chunkEnd(Offset from, Offset limit) const;
    // The chunk that holds the byte at `offset` (the last one for size()), and its first byte
    // and first unit.
    std::size_t chunkOfByte(Offset offset, Offset& firstByte, Offset& firstUnit) const;

    const TextBuffer& m_buffer;
    const TextCodec& m_codec;
    mutable std::vector<Chunk> m_chunks;
    mutable bool m_counted = false;
};
