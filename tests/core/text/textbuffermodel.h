#pragma once

// A plain string that does what TextBuffer does, the slow and obvious way: the text in one
// string, undo steps as whole copies of the text, lines found by counting LF bytes. The
// differential test and the fuzz target drive both with the same edits and compare them.

#include "core/linebreaks.h"
#include "core/textbuffer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class TextBufferModel {
public:
    using Offset = TextBuffer::Offset;
    using Kind = TextBuffer::EditKind;

    std::string text;
    Offset caret = 0;  // where the driver types next

    void takeLoaded(std::string bytes)
    {
        text = std::move(bytes);
        m_undo.clear();
        m_redo.clear();
        m_open = false;
    }

    void edit(Offset from, Offset to, const std::string& bytes, Kind kind, TextBuffer::Selection before)
    {
        to = std::min<Offset>(to, text.size());
        from = std::min(from, to);
        if (from == to && bytes.empty())
            return;
        const bool joins = m_open && !m_undo.empty() && kind != Kind::Other && m_undo.back().kind == kind
            && ((kind == Kind::Typing && from == m_undo.back().lastEnd)
                || (kind == Kind::Backspace && to == m_undo.back().lastAt)
                || (kind == Kind::Delete && from == m_undo.back().lastAt));
        if (!joins)
            m_undo.push_back(Step{text, {}, kind, before, {}, 0, 0, {{}, from, 0, 0}});
        text.replace(std::size_t(from), std::size_t(to - from), bytes);
        Step& step = m_undo.back();
        // The step's span in the text before it: a run of Backspace grows it to the front.
        step.span.at = std::min(step.span.at, from);
        step.span.removed += to - from;
        step.span.inserted += bytes.size();
        step.textAfter = text;
        step.lastAt = from;
        step.lastEnd = from + bytes.size();
        step.after = {step.lastEnd, step.lastEnd};
        m_redo.clear();
        m_open = kind != Kind::Other;
    }

    void breakGroup() { m_open = false; }

    std::optional<TextBuffer::HistoryStep> undo()
    {
        if (m_undo.empty())
            return std::nullopt;
        m_redo.push_back(m_undo.back());
        m_undo.pop_back();
        const Step& step = m_redo.back();
        text = step.textBefore;
        m_open = false;
        return TextBuffer::HistoryStep{step.before, step.span.at, step.span.inserted, step.span.removed};
    }

    std::optional<TextBuffer::HistoryStep> redo()
    {
        if (m_redo.empty())
            return std::nullopt;
        m_undo.push_back(m_redo.back());
        m_redo.pop_back();
        const Step& step = m_undo.back();
        text = step.textAfter;
        m_open = false;
        return TextBuffer::HistoryStep{step.after, step.span.at, step.span.removed, step.span.inserted};
    }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

    Offset lineCount() const { return Offset(std::count(text.begin(), text.end(), '\n')) + 1; }

    Offset lineOfOffset(Offset offset) const
    {
        offset = std::min<Offset>(offset, text.size());
        return Offset(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
    }

    Offset offsetOfLine(Offset line) const
    {
        Offset at = 0;
        for (Offset i = 0; i < line; ++i) {
            const auto lf = text.find('\n', std::size_t(at));
            if (lf == std::string::npos)
                return text.size();
            at = lf + 1;
        }
        return at;
    }

    Offset lineEnd(Offset line) const
    {
        if (line + 1 >= lineCount())
            return text.size();
        const Offset lf = offsetOfLine(line + 1) - 1;
        return lf > 0 && text[std::size_t(lf - 1)] == '\r' ? lf - 1 : lf;
    }

private:
    struct Step {
        std::string textBefore;
        std::string textAfter;
        Kind kind;
        TextBuffer::Selection before;
        TextBuffer::Selection after;
        Offset lastAt;   // where the step's last edit starts
        Offset lastEnd;  // and where what it inserted ends
        TextBuffer::HistoryStep span;  // what the step changed, as redo tells it
    };
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    bool m_open = false;
};

// Where the buffer and the model disagree, said in words; empty when they agree. Looks at the
// whole text, every line when there are few, and the lines and ranges around `probe`.
inline std::string differences(const TextBuffer& buffer, const TextBufferModel& model, std::uint64_t probe)
{
    using Offset = TextBuffer::Offset;
    std::ostringstream out;
    const std::string& text = model.text;
    if (buffer.size() != text.size())
        out << "size " << buffer.size() << " != " << text.size() << "; ";
    if (buffer.text() != text)
        out << "text differs; ";
    if (buffer.lineCount() != model.lineCount())
        out << "lineCount " << buffer.lineCount() << " != " << model.lineCount() << "; ";
    if (buffer.canUndo() != model.canUndo() || buffer.canRedo() != model.canRedo())
        out << "canUndo/canRedo differ; ";
    if (!out.str().empty())
        return out.str();

    const Offset size = text.size();
    std::vector<Offset> offsets;
    if (size <= 64) {
        for (Offset at = 0; at <= size + 1; ++at)
            offsets.push_back(at);
    } else {
        for (Offset at : {Offset(0), Offset(1), size - 1, size, size + 1})
            offsets.push_back(at);
        for (int i = 0; i < 16; ++i)
            offsets.push_back((probe = probe * 6364136223846793005ull + 1442695040888963407ull) >> 33) ;
        for (Offset& at : offsets)
            at = at > size + 1 ? at % (size + 2) : at;
    }
    for (const Offset at : offsets) {
        if (buffer.lineOfOffset(at) != model.lineOfOffset(at))
            out << "lineOfOffset(" << at << ") " << buffer.lineOfOffset(at) << " != " << model.lineOfOffset(at) << "; ";
        if (at < size && buffer.byteAt(at) != text[std::size_t(at)])
            out << "byteAt(" << at << ") differs; ";
        const Offset to = std::min<Offset>(at + (probe >> 40) % 40, size + 3);
        if (buffer.text(at, to) != text.substr(std::min<Offset>(at, size), to > at ? std::size_t(to - at) : 0))
            out << "text(" << at << ", " << to << ") differs; ";
        std::string pieces;
        buffer.forEachPiece(at, to, [&](std::string_view piece) {
            pieces.append(piece);
            return true;
        });
        if (pieces != buffer.text(at, to))
            out << "forEachPiece(" << at << ", " << to << ") differs; ";
    }
    const Offset lines = model.lineCount();
    std::vector<Offset> lineNumbers;
    if (lines <= 64) {
        for (Offset line = 0; line <= lines + 1; ++line)
            lineNumbers.push_back(line);
    } else {
        for (const Offset at : offsets)
            lineNumbers.push_back(model.lineOfOffset(at));
        lineNumbers.push_back(lines - 1);
        lineNumbers.push_back(lines);
    }
    for (const Offset line : lineNumbers) {
        if (buffer.offsetOfLine(line) != model.offsetOfLine(line))
            out << "offsetOfLine(" << line << ") " << buffer.offsetOfLine(line) << " != " << model.offsetOfLine(line) << "; ";
        if (buffer.lineEnd(line) != model.lineEnd(line))
            out << "lineEnd(" << line << ") " << buffer.lineEnd(line) << " != " << model.lineEnd(line) << "; ";
    }
    return out.str();
}

// What a step of a session did, and whether the buffer answered it as the model did (an undo or
// a redo giving back the same selection and span).
struct AppliedStep {
    std::string what;
    bool agrees = true;
};

// One step of a random session, the same on both: `choice` picks what and whether it happens at
// the caret (so that runs of typing, Backspace and Delete come up) or at `position`; `length`
// is how many bytes it takes away, `bytes` what it types or pastes.
inline AppliedStep applyStep(TextBuffer& buffer, TextBufferModel& model, unsigned choice, std::uint64_t position,
                             std::uint64_t length, const std::string& bytes)
{
    using Kind = TextBuffer::EditKind;
    const std::uint64_t size = model.text.size();
    const bool atCaret = (choice >> 4) % 4 != 0;
    std::uint64_t at = atCaret ? std::min(model.caret, size) : position % (size + 2);  // at times past the end
    const unsigned what = choice % 16;
    if (what == 3 && atCaret)  // Backspace takes the bytes before the caret
        at = at >= length ? at - length : 0;
    const std::uint64_t to = at + length;
    const TextBuffer::Selection before{model.caret, model.caret};
    const auto edited = [&](std::uint64_t from, std::uint64_t until, const std::string& inserted, Kind kind) {
        model.edit(from, until, inserted, kind, before);
        model.caret = std::min(from, size) + inserted.size();
    };
    switch (what) {
    case 0: case 1: case 2: case 12:
        buffer.insert(at, bytes, Kind::Typing, before);
        edited(at, at, bytes, Kind::Typing);
        return {"type"};
    case 3: case 4: case 13: {
        const Kind kind = what == 3 ? Kind::Backspace : Kind::Delete;
        buffer.remove(at, to, kind, before);
        edited(at, to, {}, kind);
        return {kind == Kind::Backspace ? "backspace" : "delete"};
    }
    case 5:
        buffer.insert(at, bytes, Kind::Other, before);
        edited(at, at, bytes, Kind::Other);
        return {"insert"};
    case 6:
        buffer.remove(at, to, Kind::Other, before);
        edited(at, to, {}, Kind::Other);
        return {"remove"};
    case 7:
        buffer.replace(at, to, bytes, before);
        edited(at, to, bytes, Kind::Other);
        return {"replace"};
    case 8: case 9: {
        const auto step = buffer.undo();
        const auto expected = model.undo();
        if (expected)
            model.caret = expected->selection.position;
        return {"undo", step == expected};
    }
    case 10: case 14: {
        const auto step = buffer.redo();
        const auto expected = model.redo();
        if (expected)
            model.caret = expected->selection.position;
        return {"redo", step == expected};
    }
    default:
        if (position % 8 == 0) {
            buffer.takeLoaded(TextBuffer::fromBytes(bytes));
            model.takeLoaded(normaliseLineBreaksReference(bytes));
            model.caret = 0;
            return {"takeLoaded"};
        }
        buffer.breakUndoGroup();
        model.breakGroup();
        model.caret = position % (size + 1);
        return {"caret moved"};
    }
}
