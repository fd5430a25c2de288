#include <clocale>
#include <cstdint>
#include <random>
#include <sstream>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QWheelEvent>

#include "textbuffermodel.h"
#include "textclipboard.h"
#include "textpane/textpane.h"
#include "textpane/textpaneaccessibility.h"
#include "core/linebreaks.h"
#include "core/textcodec.h"

namespace {

using Offset = TextBuffer::Offset;
using Kind = TextBuffer::EditKind;

// Characters of every width and direction the pane meets: ASCII, two, three and four UTF-8
// bytes, right-to-left letters, a combining accent. No tab: Qt places what follows a tab in a
// row with right-to-left text differently once other rows of the layout have been asked for,
// which no pane of ours can keep in step with.
const std::string_view characters[] = {
    "a", "b", "z", " ", " ", "word", "\xc3\xa9", "\xe4\xb8\xad", "\xd7\xa9", "\xd8\xb9", "\xcc\x81",
    "\xf0\x9f\x8e\x86",
};
// Bytes that are no character: a lone lead byte, a continuation byte, an encoded surrogate, a zero byte.
const std::string_view oddBytes[] = {"\xc3", "\x80", "\xff", "\xed\xa0\x80", std::string_view("\0", 1)};
const std::string_view breaks[] = {"\r\n", "\n", "\r"};

// What a key types, as a keyboard or an input method gives it.
const char16_t* const typed[] = {u"a", u"Z", u" ", u"\u00e9", u"\u4e2d", u"\u05e9", u"\u0301", u"1"};
const char16_t* const committed[] = {u"\u4f60\u597d", u"\U0001F386", u"\u00fc", u"abc", u"\u05e9\u05dc"};

// The pane with its oracle: the plain model of the buffer and what a paste would insert.
class Session {
public:
    explicit Session(std::uint64_t seed) : m_seed(seed), m_random(seed), m_pane(TextCodec("UTF-8"))
    {
        m_pane.resize(320, 240);
        m_pane.show();
        m_pane.activateWindow();
        m_pane.setFocus();
        QGuiApplication::clipboard()->clear();
    }

    // Runs `steps` steps; the first disagreement, with the seed and the step, or empty.
    std::string run(int steps)
    {
        load();
        for (m_step = 0; m_step < steps; ++m_step) {
            std::string problem = step();
            if (problem.empty())
                problem = check();
            if (!problem.empty()) {
                std::ostringstream out;
                out << "seed " << m_seed << ", step " << m_step << " (" << m_what << "): " << problem;
                return out.str();
            }
        }
        return {};
    }

private:
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : m_random() % n; }
    bool chance(int percent) { return int(below(100)) < percent; }

    template <std::size_t n>
    std::string_view pick(const std::string_view (&from)[n]) { return from[below(n)]; }

    // A text of short and long lines, with and without spaces, and bytes that are no character.
    std::string randomText()
    {
        std::string text;
        const int lines = int(below(40)) + 1;
        for (int line = 0; line < lines; ++line) {
            const std::size_t length = chance(10) ? below(12000) + 3000 : below(80);
            const bool spaces = chance(70);
            const std::size_t end = text.size() + length;
            while (text.size() < end) {
                const std::string_view character = pick(characters);
                if (!spaces && (character == " " || character == "\t"))
                    continue;
                text += character;
                if (chance(3))
                    text += pick(oddBytes);
            }
            text += chance(80) ? breaks[0] : pick(breaks);
        }
        return text;
    }

    // What another program offers: characters, odd bytes and breaks of every kind.
    std::string randomBytes()
    {
        std::string bytes;
        const int count = int(below(12));
        for (int i = 0; i < count; ++i)
            bytes += chance(60) ? pick(characters) : chance(50) ? pick(oddBytes) : pick(breaks);
        return bytes;
    }

    QPoint randomPoint()
    {
        const QWidget* viewport = m_pane.viewport();
        return QPoint(int(below(std::uint64_t(viewport->width()))), int(below(std::uint64_t(viewport->height()))));
    }

    Offset selectionStart() const { return std::min(m_pane.anchorPosition(), m_pane.cursorPosition()); }
    Offset selectionEnd() const { return std::max(m_pane.anchorPosition(), m_pane.cursorPosition()); }
    TextBuffer::Selection selection() const { return {m_pane.anchorPosition(), m_pane.cursorPosition()}; }

    // The model's edit as the pane makes it: typing over a selection is a replacement, which no
    // later typing joins.
    void expectEdit(Offset from, Offset to, const std::string& bytes, Kind kind, TextBuffer::Selection before)
    {
        m_model.edit(from, to, bytes, from != to && !bytes.empty() ? Kind::Other : kind, before);
        m_expectedCaret = from + bytes.size();
    }

    // A load of another text; a text equal to the pane's leaves everything as it was.
    void load()
    {
        const std::string bytes = randomText();
        m_what = "load";
        m_pane.replaceText(TextBuffer::fromBytes(bytes));
        const std::string text = normaliseLineBreaksReference(bytes);
        if (text != m_model.text) {
            m_model.takeLoaded(text);
            m_expectedCaret = 0;
        }
    }

    void key(int key, Qt::KeyboardModifiers modifiers, const char* name)
    {
        m_what = name;
        QTest::keyClick(&m_pane, Qt::Key(key), modifiers);
    }

    std::string step()
    {
        const TextBuffer::Selection before = selection();
        const Offset from = selectionStart();
        const Offset to = selectionEnd();
        const Offset sizeBefore = m_pane.buffer().size();
        m_expectedCaret.reset();
        bool edits = true;
        const unsigned what = unsigned(below(100));
        if (what < 18) {
            const QString text = QString::fromUtf16(typed[below(std::size(typed))]);
            m_what = "type " + text.toStdString();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(&m_pane, &press);
            expectEdit(from, to, m_codec.encode(units(text)), Kind::Typing, before);
        } else if (what < 21) {
            key(Qt::Key_Return, Qt::NoModifier, "Return");
            expectEdit(from, to, "\r\n", Kind::Other, before);
        } else if (what < 29) {
            const bool word = chance(20);
            key(Qt::Key_Backspace, word ? Qt::ControlModifier : Qt::NoModifier, word ? "Ctrl+Backspace" : "Backspace");
            if (from != to)
                expectEdit(from, to, {}, Kind::Other, before);
            else if (m_pane.cursorPosition() > from)
                return "Backspace moved the caret on";
            else
                expectEdit(m_pane.cursorPosition(), from, {}, word ? Kind::Other : Kind::Backspace, before);
        } else if (what < 36) {
            const bool word = chance(20);
            key(Qt::Key_Delete, word ? Qt::ControlModifier : Qt::NoModifier, word ? "Ctrl+Delete" : "Delete");
            const Offset removed = sizeBefore - std::min(sizeBefore, m_pane.buffer().size());
            if (from != to)
                expectEdit(from, to, {}, Kind::Other, before);
            else
                expectEdit(from, from + removed, {}, word ? Kind::Other : Kind::Delete, before);
        } else if (what < 40) {
            // Ctrl+Y and Ctrl+Shift+Z both redo.
            const bool redo = chance(40);
            if (!redo)
                key(Qt::Key_Z, Qt::ControlModifier, "undo");
            else if (chance(50))
                key(Qt::Key_Y, Qt::ControlModifier, "redo");
            else
                key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "redo");
            const std::optional<TextBuffer::HistoryStep> step = redo ? m_model.redo() : m_model.undo();
            if (step && (!restored(m_pane.anchorPosition(), step->selection.anchor) ||
                         !restored(m_pane.cursorPosition(), step->selection.position))) {
                std::ostringstream out;
                out << "the selection after the history step is not the one it kept: " << m_pane.anchorPosition() << ","
                    << m_pane.cursorPosition() << " vs " << step->selection.anchor << "," << step->selection.position;
                return out.str();
            }
        } else if (what < 44) {
            m_what = "commit";
            const QString text = QString::fromUtf16(committed[below(std::size(committed))]);
            QInputMethodEvent preedit(text.left(1), {});
            QApplication::sendEvent(&m_pane, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(&m_pane, &commit);
            expectEdit(from, to, m_codec.encode(units(text)), Kind::Typing, before);
        } else if (what < 50) {
            pasteStep(from, to, before);
        } else if (what < 53) {
            const bool cut = chance(50);
            key(cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier, cut ? "cut" : "copy");
            if (from != to) {
                m_clipboard = m_model.text.substr(std::size_t(from), std::size_t(to - from));
                if (cut)
                    expectEdit(from, to, {}, Kind::Other, before);
            }
            edits = cut;
        } else if (what < 54) {
            load();
        } else {
            edits = false;
            moveStep();
        }
        if (!edits && (selection().anchor != before.anchor || selection().position != before.position))
            m_model.breakGroup();
        if (m_expectedCaret && (m_pane.cursorPosition() != *m_expectedCaret || m_pane.anchorPosition() != *m_expectedCaret))
            return "the caret is not after the edit";
        return {};
    }

    void pasteStep(Offset from, Offset to, TextBuffer::Selection before)
    {
        m_what = "paste";
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (chance(50)) {
            // Another program's bytes under our own type, its breaks as they come.
            const std::string bytes = randomBytes();
            auto* data = new QMimeData;
            data->setData(textPaneBytesMimeType, QByteArray(bytes.data(), qsizetype(bytes.size())));
            clipboard->setMimeData(data);
            m_clipboard = normaliseLineBreaksReference(bytes);
        } else if (chance(50)) {
            const QString text = QString::fromUtf16(committed[below(std::size(committed))]) + QChar(u'\n') +
                                 QString::fromUtf16(typed[below(std::size(typed))]);
            clipboard->setText(text);
            m_clipboard = normaliseLineBreaksReference(m_codec.encode(units(text)));
        }
        QTest::keyClick(&m_pane, Qt::Key_V, Qt::ControlModifier);
        if (m_clipboard)
            expectEdit(from, to, *m_clipboard, Kind::Other, before);
    }

    void moveStep()
    {
        QWidget* viewport = m_pane.viewport();
        const unsigned what = unsigned(below(100));
        const Qt::KeyboardModifiers shift = chance(30) ? Qt::ShiftModifier : Qt::NoModifier;
        static const int motions[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                      Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
        if (what < 45) {
            const Qt::KeyboardModifiers control = chance(20) ? Qt::ControlModifier : Qt::NoModifier;
            key(motions[below(std::size(motions))], shift | control, "motion");
        } else if (what < 50) {
            key(Qt::Key_A, Qt::ControlModifier, "select all");
        } else if (what < 65) {
            m_what = "click";
            QTest::mouseClick(viewport, Qt::LeftButton, shift, randomPoint());
        } else if (what < 70) {
            m_what = "double click";
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, randomPoint());
        } else if (what < 80) {
            m_what = "drag";
            const QPoint start = randomPoint();
            QTest::mousePress(viewport, Qt::LeftButton, {}, start);
            QMouseEvent move(QEvent::MouseMove, randomPoint(), viewport->mapToGlobal(start), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, move.position().toPoint());
        } else if (what < 92) {
            m_what = "wheel";
            const QPoint at = randomPoint();
            const int delta = (chance(50) ? 120 : -120) * int(below(6) + 1);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        } else {
            m_what = "resize";
            m_pane.resize(int(below(500)) + 60, int(below(400)) + 40);
        }
    }

    static std::u16string_view units(const QString& text)
    {
        return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
    }

    // Whether the pane put the caret back at `kept`, or, where typing before a combining mark
    // had left it inside a grapheme, at the grapheme's start, as the pane places a caret.
    bool restored(Offset shown, Offset kept) const
    {
        if (shown == kept)
            return true;
        if (shown > kept)
            return false;
        const std::string_view text(m_model.text);
        const QString between = QString::fromStdU16String(m_codec.decode(text.substr(shown, kept - shown)));
        const QString after = QString::fromStdU16String(m_codec.decode(text.substr(kept, 16)));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, between + after);
        graphemes.setPosition(int(between.size()));
        return !graphemes.isAtBoundary() && graphemes.toPreviousBoundary() == 0;
    }

    // Whether `offset` is where a character starts in the text and not between the CR and LF
    // of a break, counted from scratch: the text cut there decodes to the units of the whole.
    bool onBoundary(Offset offset, const std::u16string& whole) const
    {
        const std::string& text = m_model.text;
        if (offset > text.size())
            return false;
        if (offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n')
            return false;
        const std::string_view bytes(text);
        return m_codec.decode(bytes.substr(0, offset)) + m_codec.decode(bytes.substr(offset)) == whole;
    }

    std::string check()
    {
        const std::string differs = differences(m_pane.buffer(), m_model, m_step);
        if (!differs.empty())
            return "buffer and model: " + differs;
        const std::u16string whole = m_codec.decode(m_model.text);
        if (!onBoundary(m_pane.cursorPosition(), whole) || !onBoundary(m_pane.anchorPosition(), whole))
            return "the caret or the anchor is inside a character";
        if (const std::string layout = laidOutAsAfresh(); !layout.empty())
            return layout;
        return accessibleAsCounted(whole);
    }

    // The rows on screen, where a pane that lays out the same text afresh, scrolled to the same
    // first row, shows them. Off screen every row stands at one place above or below.
    std::string laidOutAsAfresh()
    {
        TextPane fresh(TextCodec("UTF-8"));
        fresh.setAttribute(Qt::WA_DontShowOnScreen);
        fresh.resize(m_pane.size());
        fresh.replaceText(TextBuffer::fromBytes(m_model.text));
        fresh.show();
        // A byte on the first row: where the row's left end is, unless that is the start of the
        // next one, as in a right-to-left row.
        const int firstRowY = m_pane.characterRect(m_pane.cursorPosition()).height() / 2 + 4;
        Offset first = m_pane.offsetAt(QPoint(-100, firstRowY));
        while (first > 0 && m_pane.characterRect(first).top() > firstRowY)
            --first;
        const int top = m_pane.characterRect(first).top();
        // The fresh pane's caret there brings that row on screen; the scroll bar takes it to the top.
        fresh.setSelection(first, first);
        const int rowHeight = std::max(1, fresh.cursorRect().height());
        fresh.verticalScrollBar()->setValue(fresh.verticalScrollBar()->value() + (fresh.cursorRect().top() - top) / rowHeight);
        const Offset size = m_model.text.size();
        const Offset last = std::min(m_pane.offsetAt(QPoint(m_pane.viewport()->width() + 100, m_pane.viewport()->height())), size);
        // Every offset of a short stretch, a sample of a long one, the ends included.
        const Offset from = first > 300 ? first - 300 : 0;
        const Offset to = std::min(size, std::max(first, last) + 300);
        const Offset stride = std::max<Offset>(1, (to - from) / 100);
        for (Offset at = from; at <= to; at = at == to ? to + 1 : std::min(to, at + stride + below(stride))) {
            const QRect kept = m_pane.characterRect(at);
            const QRect afresh = fresh.characterRect(at);
            const bool onScreen = kept.top() >= 0 && kept.top() < m_pane.viewport()->height();
            if (onScreen && kept != afresh) {
                std::ostringstream out;
                out << "byte " << at << " is not where a fresh pane shows it (first row at " << first << "): " << kept.x()
                    << "," << kept.y() << " " << kept.width() << "x" << kept.height() << " against " << afresh.x() << ","
                    << afresh.y() << " " << afresh.width() << "x" << afresh.height();
                return out.str();
            }
        }
        return {};
    }

    std::string accessibleAsCounted(const std::u16string& whole)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&m_pane);
        QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
        if (!text)
            return "no accessible text";
        if (Offset(text->characterCount()) != whole.size())
            return "the accessible character count is not the decoded text's";
        const Offset caretUnits = m_codec.decode(std::string_view(m_model.text).substr(0, m_pane.cursorPosition())).size();
        if (Offset(text->cursorPosition()) != caretUnits)
            return "the accessible caret is not where the decoded text has it";
        return {};
    }

    std::uint64_t m_seed;
    std::mt19937_64 m_random;
    TextCodec m_codec{"UTF-8"};
    TextPane m_pane;
    TextBufferModel m_model;
    std::optional<std::string> m_clipboard;
    std::optional<Offset> m_expectedCaret;
    int m_step = 0;
    std::string m_what;
};

}

// Long random sessions on the pane against a plain model of its text, with the layout and the
// accessible text checked from scratch after every step. QUILLSTONE_PANE_SEED=n runs one more
// session from that seed, to replay a failure or look further.
class tst_PaneSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        installTextPaneAccessibility();
    }
    void session_data();
    void session();
};

void tst_PaneSession::session_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("steps");
    for (const quint64 seed : {1ull, 2ull})
        QTest::addRow("seed %llu", seed) << seed << 2000;
    bool given = false;
    const quint64 seed = qEnvironmentVariable("QUILLSTONE_PANE_SEED").toULongLong(&given);
    if (given)
        QTest::addRow("seed %llu from the environment", seed) << seed << 5000;
}

void tst_PaneSession::session()
{
    QFETCH(quint64, seed);
    QFETCH(int, steps);
    Session session(seed);
    const std::string problem = session.run(steps);
    QVERIFY2(problem.empty(), problem.c_str());
}

QTEST_MAIN(tst_PaneSession)
#include "tst_panesession.moc"
