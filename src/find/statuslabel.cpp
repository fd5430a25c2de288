/*
 * StatusLabel shows the find dialog's status as wrapped plain text. Through a factory its
 * constructor installs, it gives screen readers a read-only text interface over that text. tell()
 * sets a new text and, while accessibility is active, sends one text update carrying both the old
 * and the new text. The accessible's name falls back to the shown text. Its caret, selection and
 * geometry calls answer as a fixed text with nothing selected.
 */
#include "statuslabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The label as read-only text without a caret or selection.
class StatusLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusLabelAccessible(StatusLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        // An accessibleName set on the label takes precedence; only when it is empty does the name
        // become the shown text.
        if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Without this, a client asking for the text interface would get none, and the text update
        // from tell() would have no text behind it.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        // mid() clamps out-of-range offsets. For example, with the text "3 found", offsets 2 to 7
        // give "found".
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // The factory builds this accessible only for a StatusLabel, so the widget is always a QLabel.
    const QLabel* label() const { return static_cast<const QLabel*>(widget()); }
};

QAccessibleInterface* accessibleStatusLabel(const QString& className, QObject* object)
{
    // Qt asks each installed factory about every object. This one answers only for StatusLabel,
    // matched by class name; nullptr leaves other widgets to Qt's other factories.
    if (className == QLatin1String(StatusLabel::staticMetaObject.className()))
        return new StatusLabelAccessible(static_cast<StatusLabel*>(object));
    return nullptr;
}

}

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QAccessible::installFactory(accessibleStatusLabel);
}

void StatusLabel::tell(const QString& text)
{
    const QString before = this->text();
    // An unchanged text sends no event, so a reader does not repeat it.
    if (before == text)
        return;
    // The label sends its name change itself.
    setText(text);
    if (QAccessible::isActive()) {
        // The update spans the whole text from offset 0: all of `before` is removed and all of
        // `text` is inserted.
        QAccessibleTextUpdateEvent change(this, 0, before, text);
        QAccessible::updateAccessibility(&change);
    }
}
