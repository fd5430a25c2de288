#include <clocale>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "finddialog.h"
#include "find/panesearch.h"
#include "textpane/textpane.h"

namespace {

// The names the status label had as each of its name changes was sent, and the texts its text
// changes carried in.
QStringList heard;
QStringList inserted;

void recordEvent(QAccessibleEvent* event)
{
    if (!event->object() || event->object()->objectName() != QLatin1String("status"))
        return;
    if (event->type() == QAccessible::NameChanged)
        heard << event->accessibleInterface()->text(QAccessible::Name);
    else if (event->type() == QAccessible::TextUpdated)
        inserted << static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
}

}

// The find dialog's status as a screen reader hears it: the label is named by the status text,
// and each change is sent with the new words.
class tst_FindStatusAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachStatusIsHeardWithItsWords();
};

void tst_FindStatusAccessible::initTestCase()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    QVERIFY(QGuiApplicationPrivate::platformIntegration()->accessibility());
    QAccessible::installUpdateHandler(recordEvent);
    // The bridge to the desktop's assistive technology is kept out of the test.
    QAccessible::installRootObjectHandler([](QObject*) {});
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
}

void tst_FindStatusAccessible::eachStatusIsHeardWithItsWords()
{
    TextPane pane;
    new PaneSearch(pane);
    pane.resize(400, 300);
    pane.setText(QStringLiteral("needle hay\r\nneedle"));
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.activateWindow();
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_F, Qt::ControlModifier);
    auto* dialog = pane.findChild<FindDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QLineEdit* findWhat = dialog->findChild<QComboBox*>("findWhat")->lineEdit();
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(dialog->findChild<QLabel*>("status"));
    QCOMPARE(status->text(QAccessible::Description), QStringLiteral("Status"));
    QVERIFY(status->textInterface());

    heard.clear();
    inserted.clear();
    QTest::keyClicks(findWhat, QStringLiteral("needle"));
    QTRY_COMPARE(dialog->status(), QStringLiteral("2 matches"));
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("2 matches"));
    QCOMPARE(status->textInterface()->text(0, status->textInterface()->characterCount()), QStringLiteral("2 matches"));
    QVERIFY2(heard.contains(QStringLiteral("2 matches")), qPrintable(heard.join(u'|')));
    QCOMPARE(inserted.last(), QStringLiteral("2 matches"));
    // Enter finds on, until the search wraps; each status is heard as it is shown.
    for (int i = 0; i < 4 && dialog->status() != QLatin1String("Wrapped to the start"); ++i) {
        QTest::keyClick(findWhat, Qt::Key_Return);
        QCOMPARE(heard.last(), dialog->status());
        QCOMPARE(inserted.last(), dialog->status());
    }
    QCOMPARE(dialog->status(), QStringLiteral("Wrapped to the start"));
    findWhat->selectAll();
    QTest::keyClicks(findWhat, QStringLiteral("pin"));
    QTRY_COMPARE(dialog->status(), QStringLiteral("No match"));
    QCOMPARE(heard.last(), QStringLiteral("No match"));
    QCOMPARE(inserted.last(), QStringLiteral("No match"));
    // Each status is heard once, not once for the label and again for the dialog.
    QCOMPARE(heard.count(QStringLiteral("No match")), 1);
    QCOMPARE(inserted.count(QStringLiteral("No match")), 1);
}

QTEST_MAIN(tst_FindStatusAccessible)
#include "tst_findstatusaccessible.moc"
