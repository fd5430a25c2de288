#include <QDialog>
#include <QWindow>
#include <QTest>

#include "windowfixture.h"

// The pane's dialogs in the main window: opened by their keys in the pane, transient for the
// window, and closed with it by every close route, with nothing asked.
class tst_PaneDialogs : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init() { startWindow(); }
    void cleanup() { m_form.reset(); }

    void closingTheWindowWithADialogOpenAsksNothing_data();
    void closingTheWindowWithADialogOpenAsksNothing();
};

void tst_PaneDialogs::closingTheWindowWithADialogOpenAsksNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("closeButton");
    for (const auto& [key, title] : {std::pair(Qt::Key_F, "Find"), std::pair(Qt::Key_H, "Replace"),
                                     std::pair(Qt::Key_G, "Go to Line")}) {
        QTest::addRow("%s, Close Programm", title) << int(key) << QString::fromLatin1(title) << true;
        QTest::addRow("%s, the close box", title) << int(key) << QString::fromLatin1(title) << false;
    }
}

void tst_PaneDialogs::closingTheWindowWithADialogOpenAsksNothing()
{
    QFETCH(int, key);
    QFETCH(QString, title);
    QFETCH(bool, closeButton);

    memo()->setText(QStringLiteral("unsaved text"));
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key(key), Qt::ControlModifier);
    QDialog* dialog = nullptr;
    for (QDialog* candidate : m_form->findChildren<QDialog*>())
        if (candidate->isVisible() && candidate->windowTitle() == title)
            dialog = candidate;
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->parentWidget(), m_form.get());

    // A window transient for the main one does not keep the program running once the main
    // window is closed: the main window is the last the application counts.
    QVERIFY(dialog->windowHandle());
    QCOMPARE(dialog->windowHandle()->transientParent(), m_form->windowHandle());
    if (closeButton)
        click("VrDemoButton3");
    else
        QVERIFY(m_form->close());
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_boxes.messages.isEmpty());
    QVERIFY(m_boxes.errors.isEmpty());
}

QTEST_MAIN(tst_PaneDialogs)
#include "tst_panedialogs.moc"
