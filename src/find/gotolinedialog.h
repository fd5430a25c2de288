#pragma once

#include <QDialog>

#include "core/textbuffer.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Go to Line": one field, "Line number (1 - N)", that answers nothing but a number of a line the
// text has. Enter asks for that line and closes; Escape closes. Modeless and transient for the
// window it is made for, so that it asks nothing when that window closes.
class GoToLineDialog : public QDialog {
    Q_OBJECT

public:
    using Offset = TextBuffer::Offset;

    explicit GoToLineDialog(QWidget* parent);

    // The range the field takes is 1 to `lines`; a number past it stands as typed, with a note
    // saying how many lines the text has, and is no answer.
    void setLineCount(Offset lines);
    Offset lineCount() const { return m_lines; }
    // Fills the field with `line` (counted from 1), selected, as the dialog opens.
    void propose(Offset line);

    void accept() override;

signals:
    // The line chosen, counted from 0 as the buffer counts.
    void lineChosen(TextBuffer::Offset line);

private:
    void updateButton();

    Offset m_lines = 1;
    QLabel* m_label;
    QLineEdit* m_field;
    QLabel* m_note;
    QPushButton* m_goTo;
};
