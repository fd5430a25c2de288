#pragma once

#include "core/parallelism.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytespan.h"

class TextBlock;
class TextBlockBuilder;

// The caret and the selection's other end, as byte offsets, recorded with each undo step so
// that undo and redo can put them back. The caret may stand before the anchor or after it; the
// selected bytes are span(), in the text's order.
struct TextSelection {
    std::uint64_t anchor = 0;
    std::uint64_t position = 0;

    std::uint64_t start() const noexcept { return anchor < position ? anchor : position; }
    std::uint64_t end() const noexcept { return anchor < position ? position : anchor; }
    bool empty() const noexcept { return anchor == position; }
    ByteSpan span() const noexcept { return {start(), end()}; }
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// The effects file's text as bytes in the file's own encoding, every line break CR LF.
// Positions are byte offsets; a line is the bytes between two CR LF pairs (the pair belongs to
// the line it ends; a lone LF, which only an edit that splits a pair can leave, ends a line
// by itself). Nothing here decodes: what shows the text decodes it through TextCodec.
//
// Edits go through insert/remove/replace, each recorded for undo as an operation, never as a
// copy of the text.
class TextBuffer {
public:
    using Offset = std::uint64_t;

    using Selection = TextSelection;

    // How an edit joins the undo history. A run of Typing edits, each starting where the last
    // one ended, is one undo step, as is a run of Backspace (each ending where the last one
    // began) or of Delete presses at one place; anything else, or breakUndoGroup() between
    // them, starts a new step.
    enum class EditKind { Other, Typing, Backspace, Delete };

    // A file read and normalised, not yet any buffer's text. Made by read(), on any thread.
    class Loaded;
    // Bytes of the text as they were when taken, whatever happens to the text later.
    class Snapshot;

    TextBuffer();
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // --- Reading
    Offset size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    // Line breaks plus one: an empty text has one line.
    Offset lineCount() const noexcept;
    // The line that holds the byte at `offset`; size() is on the last line.
    Offset lineOfOffset(Offset offset) const;
    // The first byte of `line`; lineCount() gives size().
    Offset offsetOfLine(Offset line) const;
    // Where `line`'s text ends: its CR LF, or size() on the last line.
    Offset lineEnd(Offset line) const;
    // The bytes in [from, to), clamped to the text.
    std::string text(Offset from, Offset to) const;
    std::string text() const { return text(0, size()); }
    char byteAt(Offset offset) const;
    // Changes with every change of the text (an edit, an undo or redo, a load), and only then.
    std::uint64_t revision() const noexcept;
    // The bytes the blocks of the text and of its undo history take in memory, whether they
    // hold bytes yet or not: what the text costs, the way a memory figure sees it.
    Offset heldBytes() const noexcept;
    // Calls `visit` with the runs of bytes that make up [from, to), in order and without
    // copying, until it returns false.
    void forEachPiece(Offset from, Offset to, const std::function<bool(std::string_view)>& visit) const;
    // [from, to) as it is now, whatever happens to the text later: a few words a piece, or a
    // copy of the bytes when they are a small part of what holds them.
    Snapshot snapshot(Offset from, Offset to) const;

    // --- Editing. `before` is the caret and selection as they were, for undo to restore.
    // The bytes to insert are taken as they are: the caller makes their line breaks CR LF.
    void insert(Offset at, std::string_view bytes, EditKind kind = EditKind::Other, Selection before = {});
    void remove(Offset from, Offset to, EditKind kind = EditKind::Other, Selection before = {});
    void replace(Offset from, Offset to, std::string_view bytes, Selection before = {});
    // Ends the current run of typing, Backspace or Delete: the caret moved.
    void breakUndoGroup() noexcept;
    // Many spans of [from, to) replaced as one undo step: `produce` hands `replace` the spans,
    // in order and apart, each with its new bytes. The bytes between the spans are shared
    // with the text as it was where they are long and copied where they are short, so the
    // memory the step adds grows with the spans, not with the text, and its undo copies
    // nothing. If `produce` throws, the text stays as it was. Returns how many spans it had.
    using SpanReplacer = std::function<void(Offset from, Offset to, std::string_view bytes)>;
    Offset replaceSpans(Offset from, Offset to, const std::function<void(const SpanReplacer& replace)>& produce,
                        Selection before = {});
    // The same with the new bytes made by many tasks at once, each part of the stretch by one.
    class Rewrite;

    // --- Undo and redo. Each returns what its step did, or nothing when there was no step:
    // the selection to show afterwards (the one before the step on undo, the caret after it on
    // redo) and the span the text changed in, `removed` bytes at `at` giving way to `inserted`
    // ones.
    struct HistoryStep {
        Selection selection;
        Offset at = 0;
        Offset removed = 0;
        Offset inserted = 0;
        friend bool operator==(const HistoryStep&, const HistoryStep&) = default;
    };
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    // The step an undo would take back: a number no other step of this buffer has, 0 where
    // there is none.
    std::uint64_t undoStepId() const noexcept;
    std::optional<HistoryStep> undo();
    std::optional<HistoryStep> redo();

    // --- Whole texts, each made on any thread. A source that can be read anywhere, from any
    // thread at once, fills at most `max` bytes with the text's bytes from `at` on and returns
    // how many, fewer only at the text's end (0 past it). The text of `size` bytes is read span
    // by span on every core, each span into a block of its own, normalised and indexed there; a
    // CR LF pair split between two spans stays one break. A span that comes back short ends the
    // text, as the end of a file that was cut meanwhile does. It stops with EAbort once
    // `cancelled` is true and reports its progress in bytes. Throws Exception with the
    // program's messages.
    // With Breaks::AsTheyAre nothing is normalised: the CR and LF bytes of a text that holds
    // them as halves of its units (UTF-16 read byte for byte) are not line breaks, and a lone LF
    // still ends a line.
    enum class Breaks { Normalised, AsTheyAre };
    using SourceAt = std::function<std::size_t(Offset at, char* into, std::size_t max)>;
    static Loaded fromSpans(Offset size, const SourceAt& source, const std::atomic<bool>* cancelled = nullptr,
                            const std::function<void(Offset done, Offset total)>& progress = {},
                            const Parallelism& parallelism = {}, Breaks breaks = Breaks::Normalised);
    // The same for a text whose bytes are made from a source's on the way (a text decoded into
    // UTF-8): the source of `size` bytes is cut into spans as fromSpans cuts it, and
    // `make(start, end, sink)` puts the text that the source's bytes [start, end) give
    // into `sink`, in order, on any thread, and returns whether the span was whole. The text
    // ends with the first span that was not. The progress is in the source's bytes, as `make`
    // tells the sink of them.
    class SpanSink;
    using SpanMaker = std::function<bool(Offset start, Offset end, SpanSink& sink)>;
    static Loaded fromMadeSpans(Offset size, const SpanMaker& make, const std::atomic<bool>* cancelled,
                                const std::function<void(Offset done, Offset total)>& progress,
                                const Parallelism& parallelism, Breaks breaks = Breaks::Normalised);
    // Bytes from elsewhere (a test, the clipboard) as a loaded text, line breaks normalised.
    static Loaded fromBytes(std::string_view bytes, const Parallelism& parallelism = {});
    // Whether the text is byte for byte the loaded one.
    bool holds(const Loaded& loaded) const;
    // The whole text replaced at once by the loaded one; the history is cleared.
    void takeLoaded(Loaded loaded);

private:
    struct State;
    std::optional<HistoryStep> undoOrRedo(bool undo);

    std::unique_ptr<State> m_state;
};

// Many spans of [from, to) of a text replaced as one undo step, as replaceSpans does, their new
// bytes made by many tasks at once: each task takes a Part, which starts where the task says,
// and hands it its spans; commit() puts the parts in one after the other, the bytes between
// them kept. The rewrite is made and committed on the thread that edits the text; a Part is
// made and filled on any thread while the text stays as it is, reading only the old pieces the
// rewrite took and the bytes they point at. Each task's new bytes go to blocks of its own, so
// the fresh memory is touched on every core.
class TextBuffer::Rewrite {
public:
    class Part {
    public:
        Part(Part&&) noexcept;
        Part& operator=(Part&&) noexcept;
        ~Part();
        // [from, to) gives way to `bytes`: spans in order and apart, the first at the part's
        // start or after it; the last one may end past where the next part starts.
        void replace(Offset from, Offset to, std::string_view bytes);
        Offset count() const noexcept;
        // At most what the memory of the new text grows by for a span `gap` old bytes after
        // the span before it, given `bytes`: for a limit checked before each span.
        static Offset costOf(Offset gap, std::string_view bytes) noexcept;

    private:
        friend class Rewrite;
        struct Writer;
        explicit Part(std::unique_ptr<Writer> writer);
        // Apart from every other part's, which other threads write at once.
        std::unique_ptr<Writer> m_writer;
    };

    Rewrite(TextBuffer& text, Offset from, Offset to);
    ~Rewrite();
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;

    // A part whose spans start at `start` or after it; `reserve` is about how many bytes its new
    // text takes, what each of its blocks reserves (0: enough for a large stretch).
    Part part(Offset start, Offset reserve = 0) const;
    // The parts, in order, each one's spans after the last one's: the text changed as one undo
    // step that gives back the text and `before`. Returns how many spans they had. Throws
    // std::logic_error, changing nothing, when the text changed after the rewrite was made.
    Offset commit(std::vector<Part>& parts, Selection before = {});

private:
    struct Old;
    TextBuffer& m_text;
    std::unique_ptr<Old> m_old;
};

// Where one span of a text made on many cores goes: its bytes are written at spare(), at most
// spareSize() of them, and added() takes them in, or append() copies them there; its line
// breaks are made CR LF and indexed as they come.
class TextBuffer::SpanSink {
public:
    char* spare();
    std::size_t spareSize();
    void added(std::size_t count);
    void append(std::string_view bytes);
    // Throws EAbort once the text is cancelled: before each part of the source is read.
    void checkCancelled() const;
    // `count` more of the source's bytes are in, for the progress of the whole text.
    void took(Offset count);

private:
    friend class TextBuffer;
    struct Progress;
    SpanSink(TextBlockBuilder& builder, Progress& progress) : m_builder(builder), m_progress(progress) {}
    TextBlockBuilder& m_builder;
    Progress& m_progress;
};

// The bytes stay where the text keeps them, in blocks that are only ever appended to; the
// snapshot shares the blocks, so they outlive an edit, a load or the buffer itself. Bytes that
// fill less than half of the blocks they lie in are copied instead. For the clipboards, which
// hand out a selection long after it was made, and may be asked for none of it.
class TextBuffer::Snapshot {
public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot&);
    Snapshot& operator=(const Snapshot&);

    TextBuffer::Offset size() const noexcept { return m_size; }
    const std::vector<std::string_view>& pieces() const noexcept { return m_pieces; }
    std::string bytes() const;

private:
    friend class TextBuffer;
    std::vector<std::shared_ptr<const TextBlock>> m_blocks;
    std::vector<std::string_view> m_pieces;
    TextBuffer::Offset m_size = 0;
};

class TextBuffer::Loaded {
public:
    Loaded();
    ~Loaded();
    Loaded(Loaded&&) noexcept;
    Loaded& operator=(Loaded&&) noexcept;

    TextBuffer::Offset size() const noexcept;
    // Whether the file went on growing while it was read: the text is what it held when it
    // was opened, and the rest was left out. The reader of the file says so.
    bool truncated() const noexcept;
    void markTruncated() noexcept;

private:
    friend class TextBuffer;
    struct Data;
    std::unique_ptr<Data> m_data;
};
