/*
 * Builds the Find and Replace dialog as one fixed-size grid of two history drop-downs, option
 * boxes, direction buttons, action buttons and a status line, and turns clicks and keys into
 * requests for whoever listens. The text to find and four of the options feed `searchChanged`; the
 * buttons and Enter, Shift+Enter and F3 feed `findRequested` and the replace signals. `setMode`
 * only shows or hides the replace widgets, and `inSelection` reads false in Find mode. `propose`
 * sets a flag that `changeEvent` consumes once the dialog is active, to select the text again.
 */
#include "finddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "statuslabel.h"

namespace {

// This run's texts, newest first; nothing is kept between runs.
constexpr int remembered = 20;

// An editable drop-down that never adds what is typed by itself; `remember` is the only place that
// adds entries, and at most `remembered` are kept.
QComboBox* historyField(QWidget* parent, const char* name)
{
    auto* field = new QComboBox(parent);
    field->setObjectName(QLatin1String(name));
    field->setEditable(true);
    // What is typed is remembered when it is searched for, not as it is typed.
    field->setInsertPolicy(QComboBox::NoInsert);
    field->setMaxCount(remembered);
    field->setDuplicatesEnabled(false);
    field->setMinimumContentsLength(28);
    field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return field;
}

// Puts the field's text first: an empty text changes nothing, a text already first changes
// nothing, and a text further down is moved up rather than added twice. For example, with items
// "b", "a" and the text "a", "a" is found at 1, removed and inserted at 0, giving "a", "b".
void remember(QComboBox* field)
{
    const QString text = field->currentText();
    if (text.isEmpty())
        return;
    // The search is case-sensitive, so "Foo" and "foo" are kept as two entries.
    const int known = field->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (known == 0)
        return;
    if (known > 0)
        field->removeItem(known);
    field->insertItem(0, text);
    // Inserting changes no current text, but an empty field's first item becomes it.
    field->setCurrentIndex(0);
}

// Each button made here leaves Enter to the one default button, which the constructor makes Find
// Next.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Only Find Next takes Enter, wherever the focus is.
    button->setAutoDefault(false);
    return button;
}

}

// The dialog starts searching down, with Wrap around on and every other option off.
FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent),
      m_find(historyField(this, "findWhat")),
      m_replace(historyField(this, "replaceWith")),
      m_replaceLabel(new QLabel(tr("Re&place with"), this)),
      m_matchCase(addOption(tr("Match &case"), "matchCase", false)),
      m_wholeWord(addOption(tr("&Whole word"), "wholeWord", false)),
      m_regularExpression(addOption(tr("Regular &expression"), "regularExpression", false)),
      m_escapeSequences(addOption(tr("E&scape sequences"), "escapeSequences", false)),
      m_wrapAround(addOption(tr("Wrap ar&ound"), "wrapAround", true)),
      m_inSelection(addOption(tr("&In selection"), "inSelection", false)),
      m_up(new QRadioButton(tr("&Up"), this)),
      m_down(new QRadioButton(tr("&Down"), this)),
      m_findNext(button(tr("&Find Next"), "findNext", this)),
      m_replaceOne(button(tr("&Replace"), "replace", this)),
      m_replaceAll(button(tr("Replace &All"), "replaceAll", this)),
      m_status(new StatusLabel(this))
{
    setObjectName(QStringLiteral("findDialog"));
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setChecked(true);
    m_findNext->setDefault(true);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleDescription(tr("Status"));
    // The in-selection option is Replace All's alone.
    m_inSelection->setToolTip(tr("Replace All replaces only within the selection"));

    auto* findLabel = new QLabel(tr("Fi&nd what"), this);
    findLabel->setBuddy(m_find);
    m_replaceLabel->setBuddy(m_replace);
    auto* close = button(tr("Close"), "close", this);

    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    auto* options = new QVBoxLayout;
    for (QCheckBox* option : {m_matchCase, m_wholeWord, m_regularExpression, m_escapeSequences, m_wrapAround})
        options->addWidget(option);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_replaceOne);
    buttons->addWidget(m_replaceAll);
    buttons->addWidget(m_inSelection);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1, 1, 2);
    grid->addLayout(options, 2, 0, 1, 2);
    grid->addWidget(direction, 2, 2, Qt::AlignTop);
    grid->addLayout(buttons, 0, 3, 3, 1);
    grid->addWidget(m_status, 3, 0, 1, 4);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Tab goes from "Find what" straight to "Replace with".
    setTabOrder(m_find, m_replace);

    // Find Next searches in the direction the radio buttons show; Shift+Enter and Shift+F3 in
    // `keyPressEvent` are the ways to search the other way.
    connect(m_findNext, &QPushButton::clicked, this, [this] { emit findRequested(searchesUp()); });
    connect(m_replaceOne, &QPushButton::clicked, this, &FindDialog::replaceRequested);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindDialog::replaceAllRequested);
    connect(close, &QPushButton::clicked, this, &FindDialog::reject);
    // Only the text to find and these four options emit `searchChanged`; Wrap around, In
    // selection, the direction and the replacement text do not.
    connect(m_find, &QComboBox::editTextChanged, this, &FindDialog::searchChanged);
    for (QCheckBox* option : {m_matchCase, m_wholeWord, m_regularExpression, m_escapeSequences})
        connect(option, &QCheckBox::toggled, this, &FindDialog::searchChanged);
    // Hides the replace widgets until a caller asks for Replace mode.
    setMode(Mode::Find);
}

QCheckBox* FindDialog::addOption(const QString& text, const char* name, bool checked)
{
    auto* option = new QCheckBox(text, this);
    option->setObjectName(QLatin1String(name));
    option->setChecked(checked);
    return option;
}

// The same dialog serves both modes; nothing but the title and the visibility of the five replace
// widgets changes, so a text typed for Replace stays when switching to Find.
void FindDialog::setMode(Mode mode)
{
    m_mode = mode;
    const bool replacing = mode == Mode::Replace;
    setWindowTitle(replacing ? tr("Replace") : tr("Find"));
    for (QWidget* widget : {static_cast<QWidget*>(m_replaceLabel), static_cast<QWidget*>(m_replace),
                            static_cast<QWidget*>(m_replaceOne), static_cast<QWidget*>(m_replaceAll),
                            static_cast<QWidget*>(m_inSelection)})
        widget->setVisible(replacing);
}

void FindDialog::propose(const QString& text)
{
    m_find->setEditText(text);
    m_find->setFocus();
    m_find->lineEdit()->selectAll();
    // The focus may still move while the dialog becomes the active window, and a line edit
    // that loses it drops its selection: selected again once the dialog has the keys.
    m_selectWhenActive = true;
}

// The flag makes this happen once for each `propose`; later activations leave whatever the user
// has selected.
void FindDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_selectWhenActive) {
        m_selectWhenActive = false;
        m_find->setFocus();
        m_find->lineEdit()->selectAll();
    }
}

void FindDialog::searchLiterally()
{
    m_regularExpression->setChecked(false);
    m_escapeSequences->setChecked(false);
}

QString FindDialog::findText() const { return m_find->currentText(); }
QString FindDialog::replaceText() const { return m_replace->currentText(); }
bool FindDialog::matchCase() const { return m_matchCase->isChecked(); }
bool FindDialog::wholeWord() const { return m_wholeWord->isChecked(); }
bool FindDialog::regularExpression() const { return m_regularExpression->isChecked(); }
bool FindDialog::escapeSequences() const { return m_escapeSequences->isChecked(); }
bool FindDialog::wrapAround() const { return m_wrapAround->isChecked(); }
bool FindDialog::searchesUp() const { return m_up->isChecked(); }
// In Find mode the option is hidden, so a tick left from Replace mode does not count.
bool FindDialog::inSelection() const { return m_mode == Mode::Replace && m_inSelection->isChecked(); }

void FindDialog::rememberSearch()
{
    // The drop-down's own signals would count as typing: the text stays the same.
    const QSignalBlocker quiet(m_find);
    remember(m_find);
}

void FindDialog::rememberReplacement()
{
    remember(m_replace);
}

void FindDialog::showStatus(const QString& text)
{
    m_status->tell(text);
}

QString FindDialog::status() const
{
    return m_status->text();
}

void FindDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is dropped so that keypad Enter acts as Return; any other modifier with
    // Enter falls through to QDialog.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::ShiftModifier) {
        emit findRequested(!searchesUp());
        return;
    }
    // F3 and Shift+F3 find on here as in the pane.
    if (event->key() == Qt::Key_F3 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        emit findRequested(modifiers == Qt::ShiftModifier);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Moves the dialog only vertically, and only when its frame overlaps `area`.
void FindDialog::keepClearOf(const QRect& area)
{
    const QRect frame = frameGeometry();
    if (!frame.intersects(area))
        return;
    // Falls back to the primary screen when the dialog has no screen of its own.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen->availableGeometry();
    // Above the match where there is room, else below it.
    int top = area.top() - frame.height();
    if (top < desktop.top())
        top = area.bottom() + 1;
    // When the dialog fits neither above nor below the match, it stays where it is and may still
    // cover the match.
    if (top + frame.height() > desktop.bottom() + 1)
        return;
    // The move uses the difference between frame tops, because `move` places the frame while `pos`
    // and `frameGeometry` may differ by the window decoration.
    move(pos() + QPoint(0, top - frame.top()));
}
