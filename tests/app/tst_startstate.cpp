#include <QScreen>
#include <QTest>

#include "fakeboxes.h"
#include "showcommand.h"
#include "tform1.h"

Q_DECLARE_METATYPE(StartState)

// The main window's first showing as the command line asks for it (--maximized, --minimized)
// and its normal state once the user restores it.
class tst_StartState : public QObject {
    Q_OBJECT

private slots:
    void firstShownInTheStateAskedThenRestoredPlaced_data();
    void firstShownInTheStateAskedThenRestoredPlaced();
};

void tst_StartState::firstShownInTheStateAskedThenRestoredPlaced_data()
{
    QTest::addColumn<StartState>("start");
    QTest::addColumn<int>("shownState");
    QTest::newRow("normal") << StartState::Normal << int(Qt::WindowNoState);
    QTest::newRow("maximized") << StartState::Maximized << int(Qt::WindowMaximized);
    QTest::newRow("minimized") << StartState::Minimized << int(Qt::WindowMinimized);
}

void tst_StartState::firstShownInTheStateAskedThenRestoredPlaced()
{
    QFETCH(StartState, start);
    QFETCH(int, shownState);
    FakeBoxes boxes;
    TForm1 form(boxes);
    showInStartState(form, start);
    QVERIFY(form.isVisible());
    QCOMPARE(int(form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)), shownState);
    if (start == StartState::Minimized)
        QVERIFY(!form.isActiveWindow());
    else
        QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Restored long after the window first settled, as the user does from the taskbar entry or
    // the title bar: the normal state, with the outer size and the place of a normal start.
    QTest::qWait(3500);
    form.setWindowState(Qt::WindowNoState);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize desktop = form.screen()->virtualGeometry().size();
    const QRect placed(QPoint(std::max(0, (desktop.width() - 723) / 2), std::max(0, (desktop.height() - 509) / 2)),
                       QSize(723, 509));
    QTRY_COMPARE(form.frameGeometry(), placed);
    QCOMPARE(int(form.windowState()), int(Qt::WindowNoState));
}

QTEST_MAIN(tst_StartState)
#include "tst_startstate.moc"
