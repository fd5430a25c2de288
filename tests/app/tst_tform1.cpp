/*
 * Builds a fresh main window for each test over a FakeBoxes object, shows it and waits until it is
 * active, then finds its controls by object name and checks their geometry, colours, fonts,
 * captions, focus, keys and resizing. Each `_data` table gives one row per control or key, and the
 * test of the same name fetches that row and runs once for it. The boxes stand in for the form's
 * message and file dialogs: a test queues an answer in `dialogAnswers` before an action that asks,
 * and reads `messages` or `dialogsSeen` afterwards. `cleanup` destroys the window before the next
 * `init` builds another, so neither focus nor text carries over from one test to the next.
 */
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QScreen>
#include <QTest>

#include "fakeboxes.h"
#include "controls/hoverbutton.h"
#include "textpane/textpane.h"
#include "tform1.h"
#include "panetext.h"

// The main window as its form description builds it: controls, colours, fonts, focus, keys
// and resizing.
class tst_TForm1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void caption();
    void labelSizedToItsText();
    void controlsStandWhereTheyAreStored_data();
    void controlsStandWhereTheyAreStored();
    void colours_data();
    void colours();
    void drawnRedOnBlack();
    void fonts_data();
    void fonts();
    void hoverCaptions_data();
    void hoverCaptions();
    void textPaneSettings();
    void dialogSettings();
    void caretInTheEmptyTextPaneAtStart();
    void tabAlternatesBetweenTextPaneAndInfo();
    void arrowKeysWalkTheWholeTabOrder_data();
    void arrowKeysWalkTheWholeTabOrder();
    void enterAndSpaceClickInfo_data();
    void enterAndSpaceClickInfo();
    void clickingAHoverButtonLeavesFocusAndSelection();
    void resizingStretchesNothingAndScrollsWhenSmall();
    void typingEditsTheTextPane();
    void zoomChangesOnlyTheTextPanesText();
    void accessibleNames_data();
    void accessibleNames();

private:
    // Looks a control up by object name anywhere below the window. A missing name ends the whole
    // run through qFatal instead of failing only the current test, so every call below can use the
    // pointer without a null check.
    template <class T>
    T* child(const char* name) const
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Reset to a fresh value in `init` before each form is built, so messages and dialogs recorded
    // by an earlier test are not counted in a later one.
    FakeBoxes m_boxes;
    // Held by pointer so that `cleanup` can destroy the window and `init` can build a new one for
    // every test.
    std::unique_ptr<TForm1> m_form;
};

// Waiting for activation matters: the focus tests compare against QApplication::focusWidget, which
// follows only the active window.
void tst_TForm1::init()
{
    m_boxes = FakeBoxes();
    m_form = std::make_unique<TForm1>(m_boxes);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void tst_TForm1::cleanup()
{
    m_form.reset();
}

void tst_TForm1::caption()
{
    // Compared character for character, including the three spaces after the file name.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Effects.fxp   By Zelm Tevu (TEVU,TINKERBOX)"));
    // Outer size and placement: centred in the desktop, frame included.
    QCOMPARE(m_form->frameGeometry().size(), QSize(723, 509));
    // The centre is taken over the virtual desktop, all screens together. On a 1920x1080 desktop
    // the expected top left is ((1920-723)/2, (1080-509)/2) = (598, 285); std::max keeps it at 0
    // when the desktop is smaller than the window.
    const QSize desktop = m_form->screen()->virtualGeometry().size();
    QCOMPARE(m_form->frameGeometry().topLeft(),
             QPoint(std::max(0, (desktop.width() - 723) / 2), std::max(0, (desktop.height() - 509) / 2)));
}

void tst_TForm1::labelSizedToItsText()
{
    auto* label = child<QLabel>("Label1");
    QCOMPARE(label->pos(), QPoint(504, 16));
    // Equal to its size hint, so the label's size follows its text and not a stored width.
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(label->autoFillBackground());
}

void tst_TForm1::controlsStandWhereTheyAreStored_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Geometries are relative to each control's parent, and the pane starts at that parent's
    // origin.
    QTest::newRow("Memo1") << "Memo1" << QRect(0, 0, 489, 465);
    QTest::newRow("VrDemoButton1") << "VrDemoButton1" << QRect(520, 256, 169, 49);
    QTest::newRow("VrDemoButton3") << "VrDemoButton3" << QRect(520, 416, 169, 41);
    QTest::newRow("VrDemoButton4") << "VrDemoButton4" << QRect(520, 336, 169, 49);
    QTest::newRow("Button1") << "Button1" << QRect(552, 144, 97, 65);
}

void tst_TForm1::controlsStandWhereTheyAreStored()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QWidget* control = child<QWidget>(name.toLatin1());
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isVisible());
}

void tst_TForm1::colours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("window background") << "Form1" << int(QPalette::Window) << QColor(0, 0, 0);
    QTest::newRow("text pane background") << "Memo1" << int(QPalette::Base) << QColor(0, 0, 0);
    QTest::newRow("text pane text") << "Memo1" << int(QPalette::Text) << QColor(255, 0, 0);
    QTest::newRow("label background") << "Label1" << int(QPalette::Window) << QColor(0, 0, 0);
    QTest::newRow("label text") << "Label1" << int(QPalette::WindowText) << QColor(255, 0, 0);
}

void tst_TForm1::colours()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    // The window is not one of its own children, so the name "Form1" is taken to mean the window
    // itself and is not looked up.
    QWidget* control = name == "Form1" ? m_form.get() : child<QWidget>(name.toLatin1());
    // The Active group is read because `init` has activated the window, and that group is the one
    // it is drawn with.
    QCOMPARE(control->palette().color(QPalette::Active, QPalette::ColorRole(role)), colour);
}

void tst_TForm1::drawnRedOnBlack()
{
    // What is drawn, not only what is set: the pane's lower left, the window between the pane
    // and the buttons, and the label's background are black; the label's text is red.
    const QImage image = m_form->grab().toImage();
    QVERIFY(image.rect().contains(QRect(0, 0, 700, 460)));
    QCOMPARE(QColor(image.pixel(5, 460)), QColor(0, 0, 0));
    QCOMPARE(QColor(image.pixel(496, 300)), QColor(0, 0, 0));
    const QRect label = m_form->findChild<QWidget*>("Label1")->geometry();
    QCOMPARE(QColor(image.pixel(label.topLeft())), QColor(0, 0, 0));
    // Scans the label column by column and stops at the first pixel that is pure red. Glyph edges
    // blend red into black, so only a fully red pixel counts, and a single one is enough.
    bool redText = false;
    for (int x = label.left(); x <= label.right() && !redText; ++x)
        for (int y = label.top(); y <= label.bottom() && !redText; ++y)
            redText = QColor(image.pixel(x, y)) == QColor(255, 0, 0);
    QVERIFY(redText);
}

void tst_TForm1::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelHeight");
    QTest::addColumn<bool>("bold");
    QTest::newRow("text pane") << "Memo1" << 11 << true;
    QTest::newRow("label") << "Label1" << 13 << true;
    QTest::newRow("info") << "Button1" << 11 << false;
}

void tst_TForm1::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pixelHeight);
    QFETCH(bool, bold);
    const QFont font = child<QWidget>(name.toLatin1())->font();
    QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
    // QFontInfo reports the font that was actually matched, so the pixel height is the one that
    // gets drawn, while `family()` gives only the family that was asked for.
    QCOMPARE(QFontInfo(font).pixelSize(), pixelHeight);
    QCOMPARE(font.bold(), bold);
}

void tst_TForm1::hoverCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("open") << "VrDemoButton1" << "open effects.fxp";
    QTest::newRow("close") << "VrDemoButton3" << "Close Programm";
    QTest::newRow("save") << "VrDemoButton4" << "Save as ...";
}

void tst_TForm1::hoverCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    const auto* button = child<TVrDemoButton>(name.toLatin1());
    QCOMPARE(button->caption(), caption);
    // The fonts for pointer over and pointer gone must be the same; only their colours, checked
    // below, differ.
    for (const QFont& font : {button->fontEnter(), button->fontLeave()}) {
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(QFontInfo(font).pixelSize(), 16);
        QVERIFY(font.bold());
    }
    QCOMPARE(button->fontEnterColor(), QColor(255, 0, 0));
    QCOMPARE(button->fontLeaveColor(), QColor(0, 0, 0));
    // The hover buttons are left out of Tab and Shift+Tab, yet the arrow-key test below still
    // reaches them.
    QCOMPARE(button->focusPolicy() & Qt::TabFocus, 0);
}

void tst_TForm1::textPaneSettings()
{
    auto* memo = child<TextPane>("Memo1");
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(paneText(*memo).isEmpty());
    // The selection is drawn only while the pane has the focus.
    const QPalette palette = memo->palette();
    // With the inactive highlight equal to the base, and the highlighted text equal to the text, a
    // selection cannot be seen while the pane is unfocused.
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight), palette.color(QPalette::Inactive, QPalette::Base));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::HighlightedText), palette.color(QPalette::Inactive, QPalette::Text));
}

void tst_TForm1::dialogSettings()
{
    const auto* open = child<FileDialog>("OpenDialog1");
    const auto* save = child<FileDialog>("SaveDialog1");
    QCOMPARE(open->kind(), FileDialog::Open);
    QCOMPARE(open->fileName(), QStringLiteral("effects"));
    QCOMPARE(open->nameFilters(), QStringList{QStringLiteral("Effects.fxp (*fxp*)")});
    QCOMPARE(open->title(), QStringLiteral("Open effects.fxp"));
    QCOMPARE(save->kind(), FileDialog::Save);
    QCOMPARE(save->fileName(), QStringLiteral("effects.fxp"));
    QCOMPARE(save->nameFilters(), QStringList{QStringLiteral("effects.fxp (*fxp*)")});
    QCOMPARE(save->title(), QStringLiteral("Save the effects.fxp"));
    // Both dialogs exist as children from the start but stay hidden until they are used.
    QVERIFY(!open->isVisible());
    QVERIFY(!save->isVisible());
}

void tst_TForm1::caretInTheEmptyTextPaneAtStart()
{
    auto* memo = child<TextPane>("Memo1");
    // Focus reaches the pane through the event loop after activation, so the comparison is retried
    // until it settles.
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(memo->cursorPosition(), TextBuffer::Offset(0));
}

void tst_TForm1::tabAlternatesBetweenTextPaneAndInfo()
{
    auto* memo = child<TextPane>("Memo1");
    auto* info = child<QPushButton>("Button1");
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    // Tab moves the focus instead of typing a tab character; the empty text checked at the end
    // shows that no key was inserted.
    QTest::keyClick(memo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), info);
    QTest::keyClick(info, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), info);
    QTest::keyClick(info, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), memo);
    QVERIFY(paneText(*memo).isEmpty());
}

void tst_TForm1::arrowKeysWalkTheWholeTabOrder_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // The walk runs Memo1, VrDemoButton1, VrDemoButton3, VrDemoButton4, Button1, and then back to
    // Memo1. Up and Left step back, Down and Right step forward. It does not follow position on
    // screen: VrDemoButton3 at y 416 comes before VrDemoButton4 at y 336.
    QTest::newRow("info up") << "Button1" << int(Qt::Key_Up) << "VrDemoButton4";
    QTest::newRow("info left") << "Button1" << int(Qt::Key_Left) << "VrDemoButton4";
    QTest::newRow("info down wraps") << "Button1" << int(Qt::Key_Down) << "Memo1";
    QTest::newRow("info right wraps") << "Button1" << int(Qt::Key_Right) << "Memo1";
    QTest::newRow("save up") << "VrDemoButton4" << int(Qt::Key_Up) << "VrDemoButton3";
    QTest::newRow("close up") << "VrDemoButton3" << int(Qt::Key_Up) << "VrDemoButton1";
    QTest::newRow("open up") << "VrDemoButton1" << int(Qt::Key_Up) << "Memo1";
    QTest::newRow("open down") << "VrDemoButton1" << int(Qt::Key_Down) << "VrDemoButton3";
    QTest::newRow("save down") << "VrDemoButton4" << int(Qt::Key_Down) << "Button1";
}

void tst_TForm1::arrowKeysWalkTheWholeTabOrder()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    QWidget* start = child<QWidget>(from.toLatin1());
    start->setFocus();
    QCOMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key(key));
    // Compared by object name so that a failure names the control that got the focus.
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void tst_TForm1::enterAndSpaceClickInfo_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    QTest::newRow("space") << int(Qt::Key_Space);
}

void tst_TForm1::enterAndSpaceClickInfo()
{
    QFETCH(int, key);
    auto* info = child<QPushButton>("Button1");
    info->setFocus();
    QSignalSpy clicks(info, &QPushButton::clicked);
    QTest::keyClick(info, Qt::Key(key));
    // One key gives exactly one click, and that click records two messages in the boxes.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(m_boxes.messages.size(), 2);
}

void tst_TForm1::clickingAHoverButtonLeavesFocusAndSelection()
{
    auto* memo = child<TextPane>("Memo1");
    QTest::keyClicks(memo, "hello world");
    memo->setSelection(2, 7);
    // An empty answer is queued for the file dialog that the Save button opens; `dialogsSeen` then
    // shows that exactly one was asked.
    m_boxes.dialogAnswers.push_back(std::nullopt);
    QTest::mouseClick(child<QWidget>("VrDemoButton4"), Qt::LeftButton);
    QCOMPARE(m_boxes.dialogsSeen.size(), size_t(1));
    // After the dialog the pane has the focus again and its selection is unchanged, with anchor 2
    // and caret 7 as set above.
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(memo->anchorPosition(), TextBuffer::Offset(2));
    QCOMPARE(memo->cursorPosition(), TextBuffer::Offset(7));
}

void tst_TForm1::resizingStretchesNothingAndScrollsWhenSmall()
{
    auto* area = child<QScrollArea>("scrollArea");
    // Larger than the stored size: controls keep their stored geometry and nothing scrolls.
    m_form->resize(1200, 900);
    QTRY_COMPARE(m_form->size(), QSize(1200, 900));
    QCOMPARE(child<QWidget>("Memo1")->geometry(), QRect(0, 0, 489, 465));
    QCOMPARE(child<QWidget>("VrDemoButton3")->geometry(), QRect(520, 416, 169, 41));
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());

    // Smaller than the contents in both directions, so both scroll bars appear and the pane keeps
    // its full 489x465.
    m_form->resize(400, 300);
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(child<QWidget>("Memo1")->size(), QSize(489, 465));

    // Back at the stored outer size, neither bar shows, so the contents fit the window exactly at
    // that size.
    m_form->resize(723, 509);
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
}

void tst_TForm1::zoomChangesOnlyTheTextPanesText()
{
    auto* memo = child<TextPane>("Memo1");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    // Every widget's place, size and font, and the window's.
    const auto layout = [this] {
        // One line for the window's size and one for each widget's name, place, size and font.
        // findChildren returns the same order as long as no widget is added, so the two lists can
        // be compared entry by entry.
        QStringList widgets{QStringLiteral("window %1").arg(QString::number(m_form->width()) + 'x' + QString::number(m_form->height()))};
        for (const QWidget* widget : m_form->findChildren<QWidget*>())
            widgets << QStringLiteral("%1 %2,%3 %4x%5 %6")
                           .arg(widget->objectName())
                           .arg(widget->x())
                           .arg(widget->y())
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(widget->font().toString());
        return widgets;
    };
    const QStringList before = layout();
    // The zoom is read through the input-method font, which is the one the pane draws with. Each
    // widget's own font, recorded in the layout, is expected to stay as it is.
    const qreal size = memo->inputMethodQuery(Qt::ImFont).value<QFont>().pointSizeF();
    QTest::keyClick(memo, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(memo->inputMethodQuery(Qt::ImFont).value<QFont>().pointSizeF() > size);
    QCOMPARE(layout(), before);
    // Ctrl+0 brings the size back exactly to its value before the two zoom steps.
    QTest::keyClick(memo, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(memo->inputMethodQuery(Qt::ImFont).value<QFont>().pointSizeF(), size);
}

void tst_TForm1::typingEditsTheTextPane()
{
    auto* memo = child<TextPane>("Memo1");
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "c");
    // Return stores a CR LF pair, so "ab", Return and "c" give five characters.
    QCOMPARE(paneText(*memo), QStringLiteral("ab\r\nc"));
    // Undo removes only the "c" typed after the line break, and redo puts it back.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(paneText(*memo), QStringLiteral("ab\r\n"));
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(paneText(*memo), QStringLiteral("ab\r\nc"));
}

void tst_TForm1::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("Memo1") << "Memo1" << "text pane";
    QTest::newRow("Label1") << "Label1" << "By ZelmTevu the Tinkerbox";
    QTest::newRow("Button1") << "Button1" << "info";
    QTest::newRow("VrDemoButton1") << "VrDemoButton1" << "open effects.fxp";
    QTest::newRow("VrDemoButton3") << "VrDemoButton3" << "Close Programm";
    QTest::newRow("VrDemoButton4") << "VrDemoButton4" << "Save as ...";
}

void tst_TForm1::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QCOMPARE(child<QWidget>(name.toLatin1())->accessibleName(), accessibleName);
}

// QTEST_MAIN creates the application object and runs every private slot in declaration order,
// calling `init` before each one and `cleanup` after it.
QTEST_MAIN(tst_TForm1)
#include "tst_tform1.moc"
