#include "find/panesearch.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMenu>

#include "backgroundcount.h"
#include "core/replaceall.h"
#include "core/textcodec.h"
#include "core/textsearch.h"
#include "finddialog.h"
#include "gotolinedialog.h"
#include "groupednumber.h"
#include "searcherrortext.h"
#include "document/backgroundload.h"
#include "controls/shortcuttext.h"
#include "textpane/textpane.h"
#include "document/utf16units.h"
#include "document/unheldcharacter.h"

namespace {

// A selection the dialog starts with: one short line, as a search is typed.
constexpr TextBuffer::Offset longestProposal = 256;

// The progress box belongs to the main window, which the window manager activates when it goes:
// the dialog that was active gets the keys back, so that Escape and Enter still reach it.
class KeepActive {
public:
    explicit KeepActive(QWidget* dialog) : m_dialog(dialog && dialog->isActiveWindow() ? dialog : nullptr) {}
    ~KeepActive()
    {
        if (m_dialog && m_dialog->isVisible())
            m_dialog->activateWindow();
    }
    KeepActive(const KeepActive&) = delete;
    KeepActive& operator=(const KeepActive&) = delete;

private:
    QPointer<QWidget> m_dialog;
};

QString matchesText(TextBuffer::Offset total)
{
    return total == 1 ? PaneSearch::tr("1 match") : PaneSearch::tr("%1 matches").arg(groupedNumber(total));
}

}

PaneSearch::PaneSearch(TextPane& pane)
    : QObject(&pane), m_pane(pane), m_count(new BackgroundCount(this))
{
    // The keys are the pane's own, taken before its key handling sees them: not shortcuts,
    // which the main window does not have, and which a key sent to the pane would not reach.
    pane.installEventFilter(this);
    pane.setHighlights([this](Offset from, Offset to) { return highlightsIn(from, to); });
    connect(m_count, &BackgroundCount::counted, this, &PaneSearch::counted);
    connect(m_count, &BackgroundCount::failed, this, qOverload<const QString&>(&PaneSearch::tell));
    const auto textChanged = [this] {
        if (m_goToLine)
            m_goToLine->setLineCount(m_pane.buffer().lineCount());
        // The count is of the text as it was: counted again, no match shown any more.
        if (m_find && m_find->isVisible() && m_search) {
            m_shownMatch.reset();
            m_wrapped = false;
            startCount(std::nullopt);
        }
    };
    connect(&pane, &TextPane::textEdited, this, textChanged);
    connect(&pane, &TextPane::textReplaced, this, textChanged);
    // What was typed is looked for as the characters it is in the set the text is read in now.
    connect(&pane, &TextPane::codecChanged, this, [this] {
        if (m_find && m_find->isVisible())
            searchChanged();
    });
    pane.addMenuGroup([this](QMenu& menu) { addMenuEntries(menu); });
}

void PaneSearch::addMenuEntries(QMenu& menu)
{
    const auto entry = [&menu, this](const char* name, const QString& text, QKeyCombination keys, auto command) {
        QAction* action = menu.addAction(withShortcut(text, QKeySequence(keys)));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, command);
    };
    entry("find", tr("&Find..."), Qt::CTRL | Qt::Key_F, [this] { showFind(false); });
    entry("replace", tr("R&eplace..."), Qt::CTRL | Qt::Key_H, [this] { showFind(true); });
    entry("go-to-line", tr("&Go to Line..."), Qt::CTRL | Qt::Key_G, [this] { showGoToLine(); });
}

PaneSearch::~PaneSearch() = default;

bool PaneSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_pane || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_F))
        showFind(false);
    else if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_H))
        showFind(true);
    else if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_G))
        showGoToLine();
    else if (pressed == QKeyCombination(Qt::Key_F3))
        findAgain(false);
    else if (pressed == QKeyCombination(Qt::ShiftModifier, Qt::Key_F3))
        findAgain(true);
    else if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_F3))
        findSelected();
    else
        return false;
    return true;
}

// --- Go to Line

void PaneSearch::showGoToLine()
{
    if (!m_goToLine) {
        m_goToLine = new GoToLineDialog(m_pane.window());
        connect(m_goToLine, &GoToLineDialog::lineChosen, this, &PaneSearch::goToLine);
    }
    const TextBuffer& buffer = m_pane.buffer();
    m_goToLine->setLineCount(buffer.lineCount());
    m_goToLine->propose(buffer.lineOfOffset(m_pane.cursorPosition()) + 1);
    m_goToLine->show();
    m_goToLine->raise();
    m_goToLine->activateWindow();
}

void PaneSearch::goToLine(Offset line)
{
    m_pane.showCentred(m_pane.buffer().offsetOfLine(line));
    m_pane.window()->activateWindow();
    m_pane.setFocus();
}

// --- Find and Replace

FindDialog& PaneSearch::findDialog()
{
    if (m_find)
        return *m_find;
    m_find = new FindDialog(m_pane.window());
    connect(m_find, &FindDialog::findRequested, this, &PaneSearch::find);
    connect(m_find, &FindDialog::replaceRequested, this, &PaneSearch::replaceOne);
    connect(m_find, &FindDialog::replaceAllRequested, this, &PaneSearch::replaceAllMatches);
    connect(m_find, &FindDialog::searchChanged, this, &PaneSearch::searchChanged);
    connect(m_find, &FindDialog::finished, this, [this] {
        // The last match stays selected; the highlights and the count go with the dialog.
        m_count->cancel();
        m_pane.setSelectionShownInactive(false);
        m_pane.window()->activateWindow();
        m_pane.setFocus();
    });
    return *m_find;
}

void PaneSearch::showFind(bool replacing)
{
    FindDialog& dialog = findDialog();
    dialog.setMode(replacing ? FindDialog::Mode::Replace : FindDialog::Mode::Find);
    QString proposal = dialog.findText();
    const ByteSpan selection = m_pane.selection().span();
    if (!selection.empty() && selection.size() <= longestProposal) {
        const std::string selected = m_pane.buffer().text(selection.from, selection.to);
        if (selected.find_first_of("\r\n") == std::string::npos)
            proposal = QString::fromStdU16String(m_pane.codec().decode(selected));
    }
    m_pane.setSelectionShownInactive(true);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.propose(proposal);
    searchChanged();
}

std::string PaneSearch::encoded(const QString& text) const
{
    return m_pane.codec().encode(utf16Units(text));
}

bool PaneSearch::prepare()
{
    FindDialog& dialog = findDialog();
    SearchQuery query;
    query.matchCase = dialog.matchCase();
    query.wholeWord = dialog.wholeWord();
    query.regularExpression = dialog.regularExpression();
    try {
        query.pattern = encoded(dialog.findText());
        if (dialog.escapeSequences() && !query.regularExpression)
            query.pattern = expandEscapes(query.pattern, m_pane.codec());
        if (query.pattern.empty()) {
            m_search.reset();
            return false;
        }
        // Compiled once for each query in each set: every Enter and every key that leaves
        // the query as it was runs the search made before.
        if (m_search && m_search->query() == query && m_searchCharset == m_pane.codec().charsetName())
            return true;
        m_search.reset();
        m_search = std::make_shared<const TextSearch>(std::move(query), m_pane.codec());
        m_searchCharset = m_pane.codec().charsetName();
    } catch (const SearchError& error) {
        m_search.reset();
        tell(error, dialog.findText());
        return false;
    }
    return true;
}

void PaneSearch::searchChanged()
{
    m_shownMatch.reset();
    m_wrapped = false;
    m_replacedTold = false;
    m_count->cancel();
    if (prepare()) {
        tell(QString());
        startCount(std::nullopt);
    } else if (findDialog().findText().isEmpty()) {
        tell(QString());
    }
    m_pane.viewport()->update();
}

void PaneSearch::startCount(std::optional<Offset> matchStart)
{
    if (!m_search)
        return;
    const TextBuffer& buffer = m_pane.buffer();
    m_count->start(m_search, buffer.snapshot(0, buffer.size()), matchStart);
}

void PaneSearch::counted(Offset total, Offset before)
{
    // What Replace All replaced stays told over the count of the new text, until the next search.
    if (m_replacedTold)
        return;
    if (total == 0)
        tell(tr("No match"));
    else if (m_wrapped)
        return;  // the wrap stays told until the next search
    else if (m_shownMatch)
        tell(total == 1 ? tr("1 of 1 match")
                        : tr("%1 of %2 matches").arg(groupedNumber(before + 1), groupedNumber(total)));
    else
        tell(matchesText(total));
}

void PaneSearch::find(bool up)
{
    m_replacedTold = false;
    if (!prepare())
        return;
    m_find->rememberSearch();
    const ByteSpan selection = m_pane.selection().span();
    const bool wrap = m_find->wrapAround();
    std::optional<TextSearch::Found> found;
    try {
        // Off the GUI thread, which only paints meanwhile: a search through a whole large text
        // shows the progress box after a moment. Its Cancel ends the search and changes
        // nothing.
        const TextSearch& search = *m_search;
        const TextBuffer& text = m_pane.buffer();
        const KeepActive keep(m_find);
        runInBackground(
            [&](const std::atomic<bool>& cancelled, const auto&) {
                found = up ? search.findPrevious(text, selection.from, wrap, &cancelled)
                           : search.findNext(text, selection.to, wrap, &cancelled);
            },
            m_pane.window(), tr("Searching ..."));
    } catch (const SearchError& error) {
        tell(error);
        return;
    } catch (const EAbort&) {
        return;
    }
    if (!found) {
        // The selection stays as it is.
        m_shownMatch.reset();
        tell(tr("No match"));
        return;
    }
    this->found(found->match.from, found->match.to, found->wrapped, up);
}

void PaneSearch::found(Offset from, Offset to, bool wrapped, bool up)
{
    m_pane.selectFound(from, to);
    m_shownMatch = from;
    m_wrapped = wrapped;
    tell(wrapped ? (up ? tr("Wrapped to the end") : tr("Wrapped to the start")) : QString());
    if (m_find && m_find->isVisible()) {
        const QRect match = m_pane.characterRect(from).united(m_pane.cursorRect());
        m_find->keepClearOf(QRect(m_pane.viewport()->mapToGlobal(match.topLeft()), match.size()));
    }
    startCount(from);
}

void PaneSearch::findAgain(bool up)
{
    if (!m_find || findDialog().findText().isEmpty()) {
        showFind(false);
        return;
    }
    find(up);
}

void PaneSearch::findSelected()
{
    const ByteSpan selection = m_pane.selection().span();
    if (selection.empty())
        return;
    FindDialog& dialog = findDialog();
    dialog.searchLiterally();
    dialog.propose(QString::fromStdU16String(m_pane.codec().decode(m_pane.buffer().text(selection.from, selection.to))));
    find(false);
}

std::optional<std::string> PaneSearch::replacementBytes()
{
    const QString typed = m_find->replaceText();
    const TextCodec& codec = m_pane.codec();
    std::optional<char32_t> unheld = codec.firstUnheld(utf16Units(typed));
    std::string replacement = codec.encode(utf16Units(typed));
    // A regular expression's replacement is a template with escapes of its own.
    if (!unheld && m_find->escapeSequences() && !m_find->regularExpression()) {
        replacement = expandEscapes(replacement, [&](char32_t codePoint) {
            const std::u16string character(1, char16_t(codePoint));
            if (!unheld)
                unheld = codec.firstUnheld(character);
            return codec.encode(character);
        });
    }
    // The text stays in one set: what typing could not put in, no replacement puts in.
    if (unheld) {
        tell(unheldCharacterNote(*unheld, codec.charsetName()));
        return std::nullopt;
    }
    return replacement;
}

void PaneSearch::replaceOne()
{
    if (!prepare())
        return;
    m_find->rememberSearch();
    m_find->rememberReplacement();
    const ByteSpan selection = m_pane.selection().span();
    try {
        // The search decides whether the selection is a match as a scan of the whole text
        // finds it; a selection that is none is left as it is, and the next match is found.
        if (!selection.empty()) {
            const std::optional<std::string> replacement = replacementBytes();
            if (!replacement)
                return;
            const TextSearch& search = *m_search;
            const TextSelection before = m_pane.selection();
            m_pane.changeBuffer([&](TextBuffer& text) {
                return search.replaceMatch(text, *replacement, selection, before);
            });
        }
    } catch (const SearchError& error) {
        tell(error);
        return;
    }
    find(m_find->searchesUp());
}

void PaneSearch::replaceAllMatches()
{
    if (!prepare())
        return;
    m_find->rememberSearch();
    m_find->rememberReplacement();
    const bool inSelection = m_find->inSelection();
    const TextSelection before = m_pane.selection();
    const Offset from = inSelection ? before.start() : 0;
    const Offset to = inSelection ? before.end() : m_pane.buffer().size();
    if (inSelection && from == to) {
        tell(tr("There is no selection"));
        return;
    }
    std::optional<Offset> replaced;
    try {
        const std::optional<std::string> replacement = replacementBytes();
        if (!replacement)
            return;
        const TextSearch& search = *m_search;
        m_pane.changeBuffer([&](TextBuffer& text) -> std::optional<TextBuffer::HistoryStep> {
            // The new text is made on the worker from the pieces the job takes here, while the
            // text stays as it is and this thread goes on reading it (a resize, a paint); it goes
            // in here once the worker has finished. A cancel leaves the text as it was.
            ReplaceAll job(search, text, *replacement, from, to, before.position);
            const KeepActive keep(m_find);
            runInBackground(
                [&](const std::atomic<bool>& cancelled, const auto& progress) { job.run(&cancelled, progress); },
                m_pane.window(), tr("Replacing ..."));
            const Offset sizeBefore = text.size();
            replaced = job.commit(before);
            if (*replaced == 0)
                return std::nullopt;
            const Offset end = to + text.size() - sizeBefore;
            // In a selection, what it became is selected; else the caret stays at the same
            // place in the new text.
            const Offset caret = job.caret();
            const TextSelection after = inSelection ? TextSelection {from, end} : TextSelection {caret, caret};
            return TextBuffer::HistoryStep {after, from, to - from, end - from};
        });
    } catch (const SearchError& error) {
        tell(error);
        return;
    } catch (const EAbort&) {
        return;
    }
    m_shownMatch.reset();
    tell(*replaced == 0 ? tr("No match") : tr("Replaced %1").arg(groupedNumber(*replaced)));
    m_replacedTold = *replaced > 0;
}

void PaneSearch::tell(const SearchError& error, const QString& typed)
{
    QString text = searchErrorText(error);
    if (error.offset() && !typed.isEmpty()) {
        const std::string bytes = encoded(typed);
        const std::size_t before = m_pane.codec().decode(bytes.substr(0, *error.offset())).size();
        text += tr(" (at character %1)").arg(before + 1);
    }
    tell(text);
}

void PaneSearch::tell(const QString& text)
{
    if (m_find && m_find->isVisible()) {
        m_find->showStatus(text);
        return;
    }
    if (text.isEmpty())
        return;
    // No box for a miss: a short note by the caret, gone by itself.
    m_pane.showNote(text);
}

std::vector<ByteSpan> PaneSearch::highlightsIn(Offset from, Offset to) const
{
    if (!m_search || !m_find || !m_find->isVisible())
        return {};
    try {
        return m_search->matchesIn(m_pane.buffer(), from, to);
    } catch (const SearchError&) {
        // A limit hit is told by the search itself; the screen shows no half answer.
        return {};
    }
}
