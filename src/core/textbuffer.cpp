/*
 * Keeps the text as one string, with undo and redo stacks of steps; each step is a list of byte
 * edits plus the selection before and after it. insert, remove and replace clamp their range, then
 * record applies the edit, clears redo and either joins it to the newest step or opens a new one.
 * breakUndoGroup, undo, redo and any Other edit stop further joining. read and fromBytes build a
 * Loaded with normalised line breaks apart from the buffer, and replaceAll swaps it in and clears
 * the history; load does that only when the text differs.
 */
#include "textbuffer.h"

#include "effectsfile.h"
#include "exception.h"
#include "linebreaks.h"

#include <algorithm>

// A stand-in that keeps the text in one string and its undo steps as plain records: the
// interface the pane is written against, with the piece tree still to come behind it.

struct TextBuffer::Loaded::Data {
    std::string bytes;
};

TextBuffer::Loaded::Loaded() : m_data(std::make_unique<Data>()) {}
TextBuffer::Loaded::~Loaded() = default;
TextBuffer::Loaded::Loaded(Loaded&&) noexcept = default;
TextBuffer::Loaded& TextBuffer::Loaded::operator=(Loaded&&) noexcept = default;
TextBuffer::Offset TextBuffer::Loaded::size() const noexcept { return m_data->bytes.size(); }

namespace {

// One replacement: `removed` stood at `at` and `inserted` took its place, so apply and revert undo
// each other exactly.
struct Edit {
    TextBuffer::Offset at = 0;
    std::string removed;
    std::string inserted;
};

// Edits that undo together; before is the selection that undo restores, and after is the caret
// that redo sets.
struct Step {
    std::vector<Edit> edits;
    TextBuffer::EditKind kind = TextBuffer::EditKind::Other;
    TextBuffer::Selection before;
    TextBuffer::Selection after;
};

} // namespace

struct TextBuffer::State {
    std::string text;
    std::vector<Step> undo;
    std::vector<Step> redo;
    // True while the newest step may still take in the next edit of its kind.
    bool groupOpen = false;

    void apply(const Edit& edit) { text.replace(edit.at, edit.removed.size(), edit.inserted); }
    void revert(const Edit& edit) { text.replace(edit.at, edit.inserted.size(), edit.removed); }

    // Typing joins when it starts where the last insertion ended (one byte at 5, then the next at
    // 6). Backspace joins when its removal ends at the last one's start, and Delete when it starts
    // at the same offset. Other never joins.
    bool joins(EditKind kind, Offset from, Offset to) const
    {
        if (!groupOpen || undo.empty() || kind == EditKind::Other || undo.back().kind != kind)
            return false;
        const Edit& last = undo.back().edits.back();
        switch (kind) {
        case EditKind::Typing: return from == last.at + last.inserted.size();
        case EditKind::Backspace: return to == last.at;
        case EditKind::Delete: return from == last.at;
        case EditKind::Other: break;
        }
        return false;
    }

    void record(EditKind kind, Edit edit, Selection before)
    {
        // The offsets are taken before the edit is moved into the stack.
        const Offset end = edit.at + edit.inserted.size();
        const Offset from = edit.at;
        const Offset to = edit.at + edit.removed.size();
        apply(edit);
        // Any new edit drops what could be redone, because those steps assume the text as it was
        // before this edit.
        redo.clear();
        if (joins(kind, from, to)) {
            undo.back().edits.push_back(std::move(edit));
        } else {
            undo.push_back(Step{{std::move(edit)}, kind, before, {}});
        }
        // A joined step's caret moves to the end of its newest insertion: inserting "ab" at 3
        // gives 5.
        undo.back().after = Selection{end, end};
        // An Other edit closes the group, so even Typing right after it opens a new step.
        groupOpen = kind != EditKind::Other;
    }
};

TextBuffer::TextBuffer() : m_state(std::make_unique<State>()) {}
TextBuffer::~TextBuffer() = default;

TextBuffer::Offset TextBuffer::size() const noexcept { return m_state->text.size(); }

TextBuffer::Offset TextBuffer::lineCount() const noexcept
{
    // There is one more line than there are line feeds: empty text has one line, and "a\n" has
    // two.
    return Offset(std::count(m_state->text.begin(), m_state->text.end(), '\n')) + 1;
}

TextBuffer::Offset TextBuffer::lineOfOffset(Offset offset) const
{
    offset = std::min(offset, size());
    return Offset(std::count(m_state->text.begin(), m_state->text.begin() + std::ptrdiff_t(offset), '\n'));
}

TextBuffer::Offset TextBuffer::offsetOfLine(Offset line) const
{
    Offset at = 0;
    for (Offset i = 0; i < line; ++i) {
        const auto lf = m_state->text.find('\n', at);
        if (lf == std::string::npos)
            return size();
        at = lf + 1;
    }
    return at;
}

TextBuffer::Offset TextBuffer::lineEnd(Offset line) const
{
    const Offset next = offsetOfLine(line + 1);
    return line + 1 >= lineCount() ? size() : next - 2;
}

std::string TextBuffer::text(Offset from, Offset to) const
{
    to = std::min(to, size());
    from = std::min(from, to);
    return m_state->text.substr(from, to - from);
}

// at() throws std::out_of_range for an offset at or past size().
char TextBuffer::byteAt(Offset offset) const { return m_state->text.at(offset); }

// The whole range comes as a single piece, and visit's result is not looked at.
void TextBuffer::forEachPiece(Offset from, Offset to, const std::function<bool(std::string_view)>& visit) const
{
    to = std::min(to, size());
    if (from < to)
        visit(std::string_view(m_state->text).substr(from, to - from));
}

void TextBuffer::insert(Offset at, std::string_view bytes, EditKind kind, Selection before)
{
    if (bytes.empty())
        return;
    // An offset past the end appends.
    m_state->record(kind, Edit{std::min(at, size()), {}, std::string(bytes)}, before);
}

void TextBuffer::remove(Offset from, Offset to, EditKind kind, Selection before)
{
    to = std::min(to, size());
    if (from >= to)
        return;
    // The removed bytes are copied before record applies the edit, so that undo can put them back.
    m_state->record(kind, Edit{from, text(from, to), {}}, before);
}

void TextBuffer::replace(Offset from, Offset to, std::string_view bytes, Selection before)
{
    to = std::min(to, size());
    from = std::min(from, to);
    if (from == to && bytes.empty())
        return;
    // Always an Other step, so it never joins typing or the edits around it.
    m_state->record(EditKind::Other, Edit{from, text(from, to), std::string(bytes)}, before);
}

void TextBuffer::breakUndoGroup() noexcept { m_state->groupOpen = false; }

bool TextBuffer::canUndo() const noexcept { return !m_state->undo.empty(); }
bool TextBuffer::canRedo() const noexcept { return !m_state->redo.empty(); }

std::optional<TextBuffer::Selection> TextBuffer::undo()
{
    if (m_state->undo.empty())
        return std::nullopt;
    Step step = std::move(m_state->undo.back());
    m_state->undo.pop_back();
    // Reverted newest first, because each edit's offset holds for the text as the edits before it
    // left it.
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit)
        m_state->revert(*edit);
    const Selection before = step.before;
    m_state->redo.push_back(std::move(step));
    // Closing the group makes the next typing start its own step.
    m_state->groupOpen = false;
    return before;
}

std::optional<TextBuffer::Selection> TextBuffer::redo()
{
    if (m_state->redo.empty())
        return std::nullopt;
    Step step = std::move(m_state->redo.back());
    m_state->redo.pop_back();
    for (const Edit& edit : step.edits)
        m_state->apply(edit);
    const Selection after = step.after;
    m_state->undo.push_back(std::move(step));
    m_state->groupOpen = false;
    return after;
}

TextBuffer::Loaded TextBuffer::read(const std::string& path, const std::atomic<bool>* cancelled,
                                    const std::function<void(Offset, Offset)>& progress)
{
    Loaded loaded;
    // The whole file is read before the cancel flag is looked at, and progress is reported only
    // once, with done equal to total.
    std::string bytes = readEffectsFile(path, std::string().max_size());
    if (cancelled && cancelled->load())
        throw EAbort();
    loaded.m_data->bytes = normaliseLineBreaks(bytes);
    if (progress)
        progress(loaded.size(), loaded.size());
    return loaded;
}

TextBuffer::Loaded TextBuffer::fromBytes(std::string_view bytes)
{
    Loaded loaded;
    loaded.m_data->bytes = normaliseLineBreaks(bytes);
    return loaded;
}

bool TextBuffer::holds(const Loaded& loaded) const { return m_state->text == loaded.m_data->bytes; }

void TextBuffer::replaceAll(Loaded loaded)
{
    m_state->text = std::move(loaded.m_data->bytes);
    // The history is dropped because its offsets refer to the old text.
    m_state->undo.clear();
    m_state->redo.clear();
    m_state->groupOpen = false;
}

bool TextBuffer::load(const std::string& path)
{
    Loaded loaded = read(path);
    // When the text matches what was read, nothing changes, the undo history stays, and false is
    // returned.
    if (holds(loaded))
        return false;
    replaceAll(std::move(loaded));
    return true;
}

void TextBuffer::save(const std::string& path) const { writeEffectsFile(path, m_state->text); }
