#include "gotolinedialog.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "groupednumber.h"

namespace {

// The field's number, or nothing for an empty field or anything but digits.
std::optional<TextBuffer::Offset> numberIn(const QString& text)
{
    const QByteArray digits = text.toLatin1();
    TextBuffer::Offset number = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), number);
    if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size())
        return std::nullopt;
    return number;
}

// True for digits that name no line the text has, however many of them there are.
bool pastTheLast(const QString& text, TextBuffer::Offset lines)
{
    if (text.isEmpty())
        return false;
    const std::optional<TextBuffer::Offset> number = numberIn(text);
    return !number || *number > lines;
}

// Digits only. 0, an empty field and a number past the last line can stand while typing, so that
// nothing the user typed is cut behind their back, but are no answer. Not QIntValidator: it takes
// signs and the locale's group separators.
class LineNumberValidator : public QValidator {
public:
    LineNumberValidator(const GoToLineDialog& dialog, QObject* parent) : QValidator(parent), m_dialog(dialog) {}

    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : input)
            if (c < u'0' || c > u'9')
                return Invalid;
        if (pastTheLast(input, m_dialog.lineCount()))
            return Intermediate;
        return *numberIn(input) == 0 ? Intermediate : Acceptable;
    }

private:
    const GoToLineDialog& m_dialog;
};

}

GoToLineDialog::GoToLineDialog(QWidget* parent)
    : QDialog(parent), m_label(new QLabel(this)), m_field(new QLineEdit(this)), m_note(new QLabel(this))
{
    setWindowTitle(tr("Go to Line"));
    setObjectName(QStringLiteral("goToLineDialog"));
    m_field->setObjectName(QStringLiteral("lineNumber"));
    m_field->setValidator(new LineNumberValidator(*this, m_field));
    m_label->setBuddy(m_field);
    m_note->setObjectName(QStringLiteral("lineNote"));
    m_note->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_goTo = buttons->button(QDialogButtonBox::Ok);
    m_goTo->setText(tr("&Go to"));
    m_goTo->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToLineDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GoToLineDialog::reject);
    connect(m_field, &QLineEdit::textChanged, this, &GoToLineDialog::updateButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_field);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setLineCount(1);
}

void GoToLineDialog::setLineCount(Offset lines)
{
    m_lines = std::max<Offset>(1, lines);
    m_label->setText(tr("&Line number (1 - %1)").arg(groupedNumber(m_lines)));
    m_note->setText(m_lines == 1 ? tr("The text has 1 line") : tr("The text has %1 lines").arg(groupedNumber(m_lines)));
    // The text may have lost or gained lines while the dialog was open.
    updateButton();
}

void GoToLineDialog::propose(Offset line)
{
    m_field->setText(QString::number(std::clamp<Offset>(line, 1, m_lines)));
    m_field->selectAll();
    m_field->setFocus();
}

void GoToLineDialog::updateButton()
{
    m_goTo->setEnabled(m_field->hasAcceptableInput());
    m_note->setVisible(pastTheLast(m_field->text(), m_lines));
}

void GoToLineDialog::accept()
{
    if (!m_field->hasAcceptableInput())
        return;
    const Offset line = *numberIn(m_field->text()) - 1;
    QDialog::accept();
    emit lineChosen(line);
}
