#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class StatusLabel;

// The "Find" and "Replace" dialog: "Find what" and, for Replace, "Replace with", each with a
// drop-down of this run's texts; the options; Find Next (the default button: Enter finds on in
// the direction chosen, Shift+Enter the other way), Replace and Replace All; a status line.
// Modeless and transient for the window it is made for, so that the window stays usable and
// its close asks nothing. It only asks: the pane's search does the work and tells the status.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Find, Replace };

    explicit FindDialog(QWidget* parent);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // Opens with `text` in "Find what", selected, the focus there.
    void propose(const QString& text);
    // Neither a regular expression nor escape sequences: the text to find as it stands.
    void searchLiterally();

    QString findText() const;
    QString replaceText() const;
    bool matchCase() const;
    bool wholeWord() const;
    bool regularExpression() const;
    bool escapeSequences() const;
    bool wrapAround() const;
    bool searchesUp() const;
    bool inSelection() const;

    // Puts the texts searched for (replaced with) at the top of their drop-downs, once each.
    void rememberSearch();
    void rememberReplacement();

    void showStatus(const QString& text);
    QString status() const;

    // Moves the dialog off `area` (global coordinates, a match it would hide), above or below it.
    void keepClearOf(const QRect& area);

signals:
    // Find Next, Enter or Shift+Enter, F3 or Shift+F3: `up` is the direction of this search.
    void findRequested(bool up);
    void replaceRequested();
    void replaceAllRequested();
    // The text to find or an option changed: what is highlighted and counted is no longer it.
    void searchChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCheckBox* addOption(const QString& text, const char* name, bool checked);

    Mode m_mode = Mode::Find;
    bool m_selectWhenActive = false;
    QComboBox* m_find;
    QComboBox* m_replace;
    QLabel* m_replaceLabel;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QCheckBox* m_regularExpression;
    QCheckBox* m_escapeSequences;
    QCheckBox* m_wrapAround;
    QCheckBox* m_inSelection;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findNext;
    QPushButton* m_replaceOne;
    QPushButton* m_replaceAll;
    StatusLabel* m_status;
};
