#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/textbuffer.h"

class BackgroundCount;
class QMenu;
class FindDialog;
class GoToLineDialog;
class TextPane;
class SearchError;
class TextSearch;

// The text pane's keys for finding, replacing and going to a line, and the dialogs that ask
// for them: Ctrl+F, Ctrl+H, Ctrl+G; F3 and Shift+F3 find the last search again down and up,
// Ctrl+F3 the selected text. The dialogs are made at their first use, transient for the pane's
// window. A match found becomes the selection; the matches on screen are highlighted while the
// dialog is open, and counted in the background.
class PaneSearch : public QObject {
    Q_OBJECT

public:
    using Offset = TextBuffer::Offset;

    explicit PaneSearch(TextPane& pane);
    ~PaneSearch() override;

    void showFind(bool replacing);
    void showGoToLine();
    // The caret at the start of `line`, no selection, the line in the middle of the pane.
    void goToLine(Offset line);
    // The next (`up`: previous) match of the last search, the dialog opened when there is none.
    void findAgain(bool up);
    // The selected text, found as it stands, down from the selection.
    void findSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Find, Replace and Go to Line in the pane's context menu, their keys shown.
    void addMenuEntries(QMenu& menu);
    FindDialog& findDialog();
    // The dialog's search made ready, the one made before where the query and the text's set
    // are the same; false, with the reason told, when it cannot be.
    bool prepare();
    void searchChanged();
    void find(bool up);
    void replaceOne();
    // The replacement as the text's bytes; nothing, with the reason told, when the text's
    // character set cannot hold one of its characters.
    std::optional<std::string> replacementBytes();
    void replaceAllMatches();
    void found(Offset from, Offset to, bool wrapped, bool up);
    void startCount(std::optional<Offset> matchStart);
    void counted(Offset total, Offset before);
    void tell(const QString& text);
    // A search that cannot be done, told with the character of `typed` (the pattern) it stopped at.
    void tell(const SearchError& error, const QString& typed = {});
    std::string encoded(const QString& text) const;
    std::vector<ByteSpan> highlightsIn(Offset from, Offset to) const;

    TextPane& m_pane;
    QPointer<GoToLineDialog> m_goToLine;
    QPointer<FindDialog> m_find;
    std::shared_ptr<const TextSearch> m_search;
    std::string m_searchCharset;  // the set m_search was compiled for
    BackgroundCount* m_count;
    // What the status tells once the count is in: the match shown, if any.
    std::optional<Offset> m_shownMatch;
    bool m_wrapped = false;
    bool m_replacedTold = false;  // "Replaced N" is the status
};
