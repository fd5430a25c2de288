#include "core/textbuffer.h"

#include "core/exception.h"
#include "piecetree.h"
#include "spanwriter.h"
#include "textblock.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// Typed and pasted bytes go to blocks of this size; a paste of more than half of one gets a
// block of its own, so that the typing block is not given up for it.
constexpr std::size_t appendBlockSize = 1024 * 1024;

// One change at `at`: the pieces it took away and the ones it put there. Undo and redo swap
// the one for the other; no byte of the text is copied for either.
struct Edit {
    TextBuffer::Offset at = 0;
    std::vector<TextPiece> removed;
    std::vector<TextPiece> inserted;
    TextBuffer::Offset removedBytes = 0;
    TextBuffer::Offset insertedBytes = 0;
};

struct Step {
    Edit edit;
    TextBuffer::EditKind kind = TextBuffer::EditKind::Other;
    TextBuffer::Selection before;
    TextBuffer::Selection after;
    std::uint64_t id = 0;
    // The blocks made for this step alone (a Replace All's, a large paste's): only its inserted
    // pieces and the removed ones of the steps after it point into them.
    std::vector<const TextBlock*> made;
};

// Space for one more element, growing the way push_back does: reserving exactly one more each
// time would copy the whole history on every edit.
template <typename T>
void reserveOneMore(std::vector<T>& items)
{
    if (items.size() == items.capacity())
        items.reserve(std::max<std::size_t>(8, 2 * items.capacity()));
}

// `first` then `second`, a piece that continues the one before it in its block joined to it,
// so that a run of Backspace presses keeps one piece for its bytes, not one per press.
std::vector<TextPiece> joined(const std::vector<TextPiece>& first, const std::vector<TextPiece>& second)
{
    std::vector<TextPiece> pieces;
    pieces.reserve(first.size() + second.size());
    for (const auto* part : {&first, &second}) {
        for (const TextPiece& piece : *part) {
            TextPiece* last = pieces.empty() ? nullptr : &pieces.back();
            if (last && last->block == piece.block && last->start + last->length == piece.start) {
                last->length += piece.length;
                last->lineFeeds += piece.lineFeeds;
            } else {
                pieces.push_back(piece);
            }
        }
    }
    return pieces;
}

} // namespace

struct TextBuffer::Loaded::Data {
    // The text, one block after another: one for a text read in one go, one a span for one
    // read on many cores.
    std::vector<std::unique_ptr<TextBlock>> blocks;
    bool truncated = false;
};

TextBuffer::Loaded::Loaded() : m_data(std::make_unique<Data>()) {}
TextBuffer::Loaded::~Loaded() = default;
TextBuffer::Loaded::Loaded(Loaded&&) noexcept = default;
TextBuffer::Loaded& TextBuffer::Loaded::operator=(Loaded&&) noexcept = default;

TextBuffer::Offset TextBuffer::Loaded::size() const noexcept
{
    Offset size = 0;
    for (const std::unique_ptr<TextBlock>& block : m_data->blocks)
        size += block->size();
    return size;
}

bool TextBuffer::Loaded::truncated() const noexcept { return m_data && m_data->truncated; }
void TextBuffer::Loaded::markTruncated() noexcept { m_data->truncated = true; }

TextBuffer::Snapshot::Snapshot() = default;
TextBuffer::Snapshot::~Snapshot() = default;
TextBuffer::Snapshot::Snapshot(const Snapshot&) = default;
TextBuffer::Snapshot& TextBuffer::Snapshot::operator=(const Snapshot&) = default;

std::string TextBuffer::Snapshot::bytes() const
{
    std::string bytes;
    bytes.reserve(m_size);
    for (const std::string_view piece : m_pieces)
        bytes.append(piece);
    return bytes;
}

struct TextBuffer::State {
    PieceTree tree;
    // Every block a piece in the text or in the history may point at; shared with snapshots.
    // A block made for a step goes once no undo or redo can bring that step back.
    std::vector<std::shared_ptr<TextBlock>> blocks;
    TextBlock* typing = nullptr;
    std::vector<Step> undo;
    std::vector<Step> redo;
    std::uint64_t nextStepId = 1;
    std::uint64_t revision = 0;
    bool groupOpen = false;

    TextPiece keep(std::string_view bytes, std::vector<const TextBlock*>& made)
    {
        reserveOneMore(blocks);
        TextBlock* block = typing;
        if (bytes.size() > appendBlockSize / 2) {
            made.reserve(made.size() + 1);
            blocks.push_back(std::make_shared<TextBlock>(bytes.size()));
            block = blocks.back().get();
            made.push_back(block);
        } else if (!typing || typing->spareSize() < bytes.size()) {
            blocks.push_back(std::make_shared<TextBlock>(appendBlockSize));
            block = typing = blocks.back().get();
        }
        const Offset start = block->append(bytes);
        return PieceTree::piece(*block, start, bytes.size());
    }

    // Whether `edit` carries on the last step: a run of typing (each insert where the last one
    // ended), of Backspace (each removal ending where the last began) or of Delete at one place.
    bool joins(EditKind kind, const Edit& edit) const
    {
        if (!groupOpen || undo.empty() || kind == EditKind::Other || undo.back().kind != kind)
            return false;
        const Edit& last = undo.back().edit;
        const bool inserting = last.removedBytes == 0 && edit.removedBytes == 0;
        const bool removing = last.insertedBytes == 0 && edit.insertedBytes == 0;
        switch (kind) {
        case EditKind::Typing: return inserting && edit.at == last.at + last.insertedBytes;
        case EditKind::Backspace: return removing && edit.at + edit.removedBytes == last.at;
        case EditKind::Delete: return removing && edit.at == last.at;
        case EditKind::Other: break;
        }
        return false;
    }

    // The last edit and `edit`, which joins it, as one.
    static Edit mergedWith(const Edit& last, const Edit& edit, EditKind kind)
    {
        if (kind == EditKind::Typing)
            return Edit{last.at, {}, joined(last.inserted, edit.inserted), 0, last.insertedBytes + edit.insertedBytes};
        if (kind == EditKind::Backspace)
            return Edit{edit.at, joined(edit.removed, last.removed), {}, edit.removedBytes + last.removedBytes, 0};
        return Edit{last.at, joined(last.removed, edit.removed), {}, last.removedBytes + edit.removedBytes, 0};
    }

    // Everything that may fail is done before the text changes, so an edit that runs out of
    // memory leaves the text and its history as they were. `made` are the blocks made for it.
    void record(EditKind kind, Edit edit, Selection before, std::vector<const TextBlock*> made = {})
    {
        const Offset caret = edit.at + edit.insertedBytes;
        const Offset from = edit.at;
        const Offset to = edit.at + edit.removedBytes;
        if (joins(kind, edit)) {
            Edit merged = mergedWith(undo.back().edit, edit, kind);
            std::vector<const TextBlock*>& madeBefore = undo.back().made;
            madeBefore.reserve(madeBefore.size() + made.size());
            tree.replace(from, to, edit.inserted);
            undo.back().edit = std::move(merged);
            madeBefore.insert(madeBefore.end(), made.begin(), made.end());
        } else {
            reserveOneMore(undo);
            tree.replace(from, to, edit.inserted);
            undo.push_back(Step{std::move(edit), kind, before, {}, nextStepId++, std::move(made)});
        }
        dropRedo();
        ++revision;
        undo.back().after = Selection{caret, caret};
        groupOpen = kind != EditKind::Other;
    }

    // A new edit ends every redo: the blocks made for those steps can never be in the text
    // again, since neither the text nor the steps left, all older, point into them. Without
    // this, each Replace All taken back and followed by an edit would keep the text's size.
    void dropRedo() noexcept
    {
        if (redo.empty())
            return;
        std::erase_if(blocks, [this](const std::shared_ptr<TextBlock>& block) {
            return std::any_of(redo.begin(), redo.end(), [&](const Step& step) {
                return std::find(step.made.begin(), step.made.end(), block.get()) != step.made.end();
            });
        });
        redo.clear();
    }

    Edit edit(Offset from, Offset to, std::string_view bytes, std::vector<const TextBlock*>& made)
    {
        Edit edit{from, tree.pieces(from, to), {}, to - from, bytes.size()};
        if (!bytes.empty())
            edit.inserted.push_back(keep(bytes, made));
        return edit;
    }

    void change(EditKind kind, Offset from, Offset to, std::string_view bytes, Selection before)
    {
        std::vector<const TextBlock*> made;
        Edit step = edit(from, to, bytes, made);
        record(kind, std::move(step), before, std::move(made));
    }

    // Blocks a writer made for one step, which are that step's alone.
    void takeMade(const std::vector<std::shared_ptr<TextBlock>>& writerBlocks, std::vector<const TextBlock*>& made)
    {
        blocks.reserve(blocks.size() + writerBlocks.size());
        made.reserve(made.size() + writerBlocks.size());
        blocks.insert(blocks.end(), writerBlocks.begin(), writerBlocks.end());
        for (const std::shared_ptr<TextBlock>& block : writerBlocks)
            made.push_back(block.get());
    }
};

TextBuffer::TextBuffer() : m_state(std::make_unique<State>()) {}
TextBuffer::~TextBuffer() = default;

TextBuffer::Offset TextBuffer::size() const noexcept { return m_state->tree.size(); }

TextBuffer::Offset TextBuffer::heldBytes() const noexcept
{
    Offset held = 0;
    for (const std::shared_ptr<TextBlock>& block : m_state->blocks)
        held += block->size() + block->spareSize();
    return held;
}

TextBuffer::Offset TextBuffer::lineCount() const noexcept { return m_state->tree.lineFeeds() + 1; }

TextBuffer::Offset TextBuffer::lineOfOffset(Offset offset) const
{
    return m_state->tree.lineFeedsBefore(std::min(offset, size()));
}

TextBuffer::Offset TextBuffer::offsetOfLine(Offset line) const
{
    return line == 0 ? 0 : m_state->tree.afterLineFeed(line - 1);
}

// A lone LF, which only an edit that splits a pair can leave, ends its line by itself.
TextBuffer::Offset TextBuffer::lineEnd(Offset line) const
{
    if (line >= lineCount() - 1)
        return size();
    const Offset lineFeed = m_state->tree.afterLineFeed(line) - 1;
    return lineFeed > 0 && m_state->tree.byteAt(lineFeed - 1) == '\r' ? lineFeed - 1 : lineFeed;
}

std::string TextBuffer::text(Offset from, Offset to) const
{
    to = std::min(to, size());
    from = std::min(from, to);
    std::string bytes;
    bytes.reserve(to - from);
    forEachPiece(from, to, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

std::uint64_t TextBuffer::revision() const noexcept { return m_state->revision; }

char TextBuffer::byteAt(Offset offset) const
{
    if (offset >= size())
        throw std::out_of_range("TextBuffer::byteAt");
    return m_state->tree.byteAt(offset);
}

void TextBuffer::forEachPiece(Offset from, Offset to, const std::function<bool(std::string_view)>& visit) const
{
    to = std::min(to, size());
    m_state->tree.forEachPiece(from, to, [&](const TextPiece& piece) { return visit(piece.bytes()); });
}

TextBuffer::Snapshot TextBuffer::snapshot(Offset from, Offset to) const
{
    Snapshot snapshot;
    std::vector<const TextBlock*> used;
    to = std::min(to, size());
    m_state->tree.forEachPiece(from, to, [&](const TextPiece& piece) {
        snapshot.m_pieces.push_back(piece.bytes());
        snapshot.m_size += piece.length;
        if (std::find(used.begin(), used.end(), piece.block) == used.end())
            used.push_back(piece.block);
        return true;
    });
    std::uint64_t held = 0;
    for (const std::shared_ptr<TextBlock>& block : m_state->blocks) {
        if (std::find(used.begin(), used.end(), block.get()) != used.end()) {
            snapshot.m_blocks.push_back(block);
            held += block->size() + block->spareSize();
        }
    }
    // A few bytes of a large text are copied instead: sharing would keep the whole text in
    // memory for as long as the copy lives, after a load of another file too.
    if (snapshot.m_size > 0 && held > 2 * snapshot.m_size) {
        auto copy = std::make_shared<TextBlock>(std::size_t(snapshot.m_size));
        for (const std::string_view piece : snapshot.m_pieces)
            copy->append(piece);
        snapshot.m_pieces = {copy->bytes(0, copy->size())};
        snapshot.m_blocks = {std::move(copy)};
    }
    return snapshot;
}

void TextBuffer::insert(Offset at, std::string_view bytes, EditKind kind, Selection before)
{
    if (bytes.empty())
        return;
    at = std::min(at, size());
    m_state->change(kind, at, at, bytes, before);
}

void TextBuffer::remove(Offset from, Offset to, EditKind kind, Selection before)
{
    to = std::min(to, size());
    if (from >= to)
        return;
    m_state->change(kind, from, to, {}, before);
}

void TextBuffer::replace(Offset from, Offset to, std::string_view bytes, Selection before)
{
    to = std::min(to, size());
    from = std::min(from, to);
    if (from == to && bytes.empty())
        return;
    m_state->change(EditKind::Other, from, to, bytes, before);
}

void TextBuffer::breakUndoGroup() noexcept { m_state->groupOpen = false; }

TextBuffer::Offset TextBuffer::replaceSpans(Offset from, Offset to, const std::function<void(const SpanReplacer&)>& produce,
                                            Selection before)
{
    State& state = *m_state;
    to = std::min(to, size());
    from = std::min(from, to);
    const std::vector<TextPiece> old = state.tree.pieces(from, to);
    SpanWriter writer(old, 0, from);
    Offset count = 0;
    produce([&](Offset spanFrom, Offset spanTo, std::string_view bytes) {
        if (spanTo > to)
            throw std::out_of_range("TextBuffer::replaceSpans");
        writer.replace(spanFrom, spanTo, bytes);
        ++count;
    });
    std::vector<TextPiece> inserted = writer.finish();
    if (count == 0 || (writer.from() == writer.to() && inserted.empty()))
        return count;
    Edit edit{writer.from(), state.tree.pieces(writer.from(), writer.to()), std::move(inserted),
              writer.to() - writer.from(), writer.inserted()};
    std::vector<const TextBlock*> made;
    state.takeMade(writer.blocks(), made);
    state.record(EditKind::Other, std::move(edit), before, std::move(made));
    return count;
}

// The text the parts are made from, as its pieces were when the rewrite began.
struct TextBuffer::Rewrite::Old {
    std::vector<TextPiece> pieces;
    std::vector<Offset> starts;  // where each piece starts in the text
    Offset from = 0;
    Offset to = 0;
    std::uint64_t revision = 0;  // the text's when the rewrite was made
    // Where the parts' line-feed indexes take their memory, for a stretch with many lines.
    std::shared_ptr<LineFeedArena> lineFeeds;

    // The piece that holds `offset`, pieces.size() at `to`.
    std::size_t indexOf(Offset offset) const
    {
        if (offset >= to)
            return pieces.size();
        return std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    }

    // The pieces of [at, end), cut to it, appended to `into`.
    void append(Offset at, Offset end, std::vector<TextPiece>& into) const
    {
        for (std::size_t index = indexOf(at); at < end; ++index) {
            const TextPiece& piece = pieces.at(index);
            const Offset inPiece = at - starts[index];
            const Offset length = std::min(piece.length - inPiece, end - at);
            into.push_back(PieceTree::piece(*piece.block, piece.start + inPiece, length));
            at += length;
        }
    }
};

// On cache lines of its own: the tasks write their parts' writers at every span.
struct alignas(64) TextBuffer::Rewrite::Part::Writer {
    const Old& old;
    SpanWriter writer;
    Offset count = 0;
};

TextBuffer::Rewrite::Part::Part(std::unique_ptr<Writer> writer) : m_writer(std::move(writer)) {}
TextBuffer::Rewrite::Part::Part(Part&&) noexcept = default;
TextBuffer::Rewrite::Part& TextBuffer::Rewrite::Part::operator=(Part&&) noexcept = default;
TextBuffer::Rewrite::Part::~Part() = default;

void TextBuffer::Rewrite::Part::replace(Offset from, Offset to, std::string_view bytes)
{
    if (to > m_writer->old.to)
        throw std::out_of_range("TextBuffer::Rewrite::Part::replace");
    m_writer->writer.replace(from, to, bytes);
    ++m_writer->count;
}

TextBuffer::Offset TextBuffer::Rewrite::Part::count() const noexcept { return m_writer->count; }

TextBuffer::Offset TextBuffer::Rewrite::Part::costOf(Offset gap, std::string_view bytes) noexcept
{
    return SpanWriter::costOf(gap, bytes);
}

TextBuffer::Rewrite::Rewrite(TextBuffer& text, Offset from, Offset to) : m_text(text), m_old(std::make_unique<Old>())
{
    m_old->revision = text.revision();
    m_old->to = std::min(to, text.size());
    m_old->from = std::min(from, m_old->to);
    m_old->pieces = text.m_state->tree.pieces(m_old->from, m_old->to);
    m_old->starts.reserve(m_old->pieces.size());
    Offset at = m_old->from;
    Offset lineFeeds = 0;
    for (const TextPiece& piece : m_old->pieces) {
        m_old->starts.push_back(at);
        at += piece.length;
        lineFeeds += piece.lineFeeds;
    }
    // Space for as many line feeds as the stretch holds and the parts' margins, which a part
    // made again takes once more; past it the indexes take theirs from the heap.
    const std::uint64_t arena = lineFeeds * sizeof(std::uint32_t) / 8 * 9 + (1 << 20);
    if (arena >= (4 << 20)) {
        try {
            m_old->lineFeeds = std::make_shared<LineFeedArena>(std::size_t(arena));
        } catch (const std::bad_alloc&) {
            // No memory for it: each index takes its own.
        }
    }
}

TextBuffer::Rewrite::~Rewrite() = default;

TextBuffer::Rewrite::Part TextBuffer::Rewrite::part(Offset start, Offset reserve) const
{
    const std::size_t index = m_old->indexOf(std::max(start, m_old->from));
    const Offset indexStart = index < m_old->starts.size() ? m_old->starts[index] : m_old->to;
    return Part(std::make_unique<Part::Writer>(
        Part::Writer {*m_old, SpanWriter(m_old->pieces, index, indexStart, std::size_t(reserve), m_old->lineFeeds), 0}));
}

TextBuffer::Offset TextBuffer::Rewrite::commit(std::vector<Part>& parts, Selection before)
{
    if (m_text.revision() != m_old->revision)
        throw std::logic_error("TextBuffer::Rewrite::commit: the text changed after the rewrite was made");
    std::vector<TextPiece> pieces;
    std::vector<std::shared_ptr<TextBlock>> blocks;
    Offset first = 0;
    Offset at = 0;
    Offset count = 0;
    for (Part& part : parts) {
        if (part.count() == 0)
            continue;
        SpanWriter& writer = part.m_writer->writer;
        std::vector<TextPiece> made = writer.finish();
        if (count == 0)
            first = writer.from();
        else if (writer.from() < at)
            throw std::logic_error("TextBuffer::Rewrite::commit: parts out of order");
        else
            m_old->append(at, writer.from(), pieces);
        pieces.insert(pieces.end(), made.begin(), made.end());
        blocks.insert(blocks.end(), writer.blocks().begin(), writer.blocks().end());
        at = writer.to();
        count += part.count();
    }
    Offset inserted = 0;
    for (const TextPiece& piece : pieces)
        inserted += piece.length;
    if (count == 0 || (first == at && inserted == 0))
        return count;
    State& state = *m_text.m_state;
    Edit edit {first, state.tree.pieces(first, at), std::move(pieces), at - first, inserted};
    std::vector<const TextBlock*> made;
    state.takeMade(blocks, made);
    state.record(EditKind::Other, std::move(edit), before, std::move(made));
    return count;
}

bool TextBuffer::canUndo() const noexcept { return !m_state->undo.empty(); }
std::uint64_t TextBuffer::undoStepId() const noexcept { return m_state->undo.empty() ? 0 : m_state->undo.back().id; }
bool TextBuffer::canRedo() const noexcept { return !m_state->redo.empty(); }

std::optional<TextBuffer::HistoryStep> TextBuffer::undo() { return undoOrRedo(true); }
std::optional<TextBuffer::HistoryStep> TextBuffer::redo() { return undoOrRedo(false); }

// Undo and redo are one move in opposite directions: the last step of one stack swaps its
// pieces back into the text and goes onto the other stack.
std::optional<TextBuffer::HistoryStep> TextBuffer::undoOrRedo(bool undo)
{
    State& state = *m_state;
    std::vector<Step>& from = undo ? state.undo : state.redo;
    std::vector<Step>& to = undo ? state.redo : state.undo;
    if (from.empty())
        return std::nullopt;
    reserveOneMore(to);
    const Step& step = from.back();
    const Edit& edit = step.edit;
    const Offset gone = undo ? edit.insertedBytes : edit.removedBytes;
    const Offset back = undo ? edit.removedBytes : edit.insertedBytes;
    state.tree.replace(edit.at, edit.at + gone, undo ? edit.removed : edit.inserted);
    ++state.revision;
    const HistoryStep done{undo ? step.before : step.after, edit.at, gone, back};
    to.push_back(std::move(from.back()));
    from.pop_back();
    state.groupOpen = false;
    return done;
}

// What the spans' tasks share: the cancel flag they look at, and the progress of them all.
struct TextBuffer::SpanSink::Progress {
    Progress(const std::atomic<bool>* cancelled, const std::function<void(Offset, Offset)>& report, Offset total)
        : cancelled(cancelled), report(report), total(total)
    {
    }

    const std::atomic<bool>* cancelled;
    const std::function<void(Offset, Offset)>& report;
    Offset total;
    std::atomic<Offset> done {0};
    std::mutex lock;
};

char* TextBuffer::SpanSink::spare() { return m_builder.spare(); }
std::size_t TextBuffer::SpanSink::spareSize() { return m_builder.spareSize(); }
void TextBuffer::SpanSink::added(std::size_t count) { m_builder.added(count); }

void TextBuffer::SpanSink::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), spareSize());
        std::memcpy(spare(), bytes.data(), count);
        added(count);
        bytes.remove_prefix(count);
    }
}

void TextBuffer::SpanSink::checkCancelled() const
{
    if (m_progress.cancelled && m_progress.cancelled->load(std::memory_order_relaxed))
        throw EAbort();
}

void TextBuffer::SpanSink::took(Offset count)
{
    m_progress.done.fetch_add(count, std::memory_order_relaxed);
    if (m_progress.report) {
        // Read under the lock, so that each report tells at least what the one before it did.
        const std::lock_guard<std::mutex> lock(m_progress.lock);
        m_progress.report(m_progress.done.load(std::memory_order_relaxed), m_progress.total);
    }
}

// Each task reads its span into its own fresh memory, so the pages fault on every core at
// once, which is where a load of one thread spends most of its time.
TextBuffer::Loaded TextBuffer::fromSpans(Offset size, const SourceAt& source, const std::atomic<bool>* cancelled,
                                         const std::function<void(Offset, Offset)>& progress,
                                         const Parallelism& parallelism, Breaks breaks)
{
    const auto read = [&](Offset start, Offset end, SpanSink& sink) {
        Offset at = start;
        while (at < end) {
            sink.checkCancelled();
            const std::size_t got = source(at, sink.spare(), std::size_t(std::min<Offset>(sink.spareSize(), end - at)));
            if (got == 0)
                break;
            sink.added(got);
            at += got;
            sink.took(got);
        }
        return at == end;
    };
    return fromMadeSpans(size, read, cancelled, progress, parallelism, breaks);
}

// Each span goes to a block of its own, each but the first holding an LF at its start and
// every one a CR at its end for the seams, which are settled once all the spans are in.
TextBuffer::Loaded TextBuffer::fromMadeSpans(Offset size, const SpanMaker& make, const std::atomic<bool>* cancelled,
                                             const std::function<void(Offset, Offset)>& progress,
                                             const Parallelism& parallelism, Breaks breaks)
{
    const Offset spanSize = std::max<Offset>(parallelism.spanSize, 1);
    const std::size_t count = std::size_t(std::max<Offset>(1, (size + spanSize - 1) / spanSize));
    std::vector<std::optional<TextBlockBuilder>> builders(count);
    std::vector<char> whole(count, false);  // not vector<bool>, whose bits the tasks would share
    SpanSink::Progress shared(cancelled, progress, size);
    runTasks(count, parallelism, [&](std::size_t span) {
        const Offset start = Offset(span) * spanSize;
        const Offset end = std::min(size, start + spanSize);
        TextBlockBuilder& builder = builders[span].emplace(end - start, span > 0, breaks == Breaks::AsTheyAre);
        SpanSink sink(builder, shared);
        whole[span] = make(start, end, sink);
        builder.endSpan();
    });
    // The text ends with the first span that came back short.
    std::size_t kept = 0;
    while (kept < count && whole[kept])
        ++kept;
    kept = std::min(count, kept + 1);
    for (std::size_t span = 0; span + 1 < kept; ++span)
        builders[span]->joinNext(*builders[span + 1]);
    builders[kept - 1]->endText();
    Loaded loaded;
    loaded.m_data->blocks.reserve(kept);
    for (std::size_t span = 0; span < kept; ++span) {
        if (builders[span]->size() > 0)
            loaded.m_data->blocks.push_back(builders[span]->finish());
    }
    return loaded;
}

TextBuffer::Loaded TextBuffer::fromBytes(std::string_view bytes, const Parallelism& parallelism)
{
    const auto copy = [bytes](Offset at, char* into, std::size_t max) {
        const std::size_t count = std::min(max, bytes.size() - std::min<std::size_t>(std::size_t(at), bytes.size()));
        std::memcpy(into, bytes.data() + at, count);
        return count;
    };
    return fromSpans(bytes.size(), copy, nullptr, {}, parallelism);
}

bool TextBuffer::holds(const Loaded& loaded) const
{
    if (loaded.size() != size())
        return false;
    Offset at = 0;
    for (const std::unique_ptr<TextBlock>& block : loaded.m_data->blocks) {
        const char* expected = block->data();
        bool same = true;
        forEachPiece(at, at + block->size(), [&](std::string_view piece) {
            same = std::memcmp(piece.data(), expected, piece.size()) == 0;
            expected += piece.size();
            return same;
        });
        if (!same)
            return false;
        at += block->size();
    }
    return true;
}

// The new text is made whole beside the old one and only then takes its place, so a failure
// leaves the old text and its history as they were.
void TextBuffer::takeLoaded(Loaded loaded)
{
    auto state = std::make_unique<State>();
    state->nextStepId = m_state->nextStepId;
    state->revision = m_state->revision + 1;
    std::vector<TextPiece> pieces;
    pieces.reserve(loaded.m_data->blocks.size());
    state->blocks.reserve(loaded.m_data->blocks.size());
    for (std::unique_ptr<TextBlock>& block : loaded.m_data->blocks) {
        pieces.push_back(PieceTree::piece(*block, 0, block->size()));
        state->blocks.push_back(std::move(block));
    }
    if (!pieces.empty())
        state->tree.replace(0, 0, pieces);
    m_state = std::move(state);
}
