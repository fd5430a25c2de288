#include <new>

#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "shell/application.h"
#include "core/exception.h"

namespace {

enum class HandlerFailure { Message, OutOfMemory, Abort };

// A window whose key handling fails the way the one given says, once per key.
class FailingWindow : public QWidget {
public:
    HandlerFailure failure = HandlerFailure::Message;
    int keysHandled = 0;

protected:
    void keyPressEvent(QKeyEvent*) override
    {
        ++keysHandled;
        switch (failure) {
        case HandlerFailure::Message: throw Exception("Cannot open file /tmp/gone");
        case HandlerFailure::OutOfMemory: throw std::bad_alloc();
        case HandlerFailure::Abort: throw EAbort();
        }
    }
};

}

// The shell's event delivery: a failure inside an event handler reaches the error box, never
// the event loop.
class tst_Application : public QObject {
    Q_OBJECT

private slots:
    void aFailureWhileAnEventIsHandledIsReportedAndTheLoopGoesOn_data();
    void aFailureWhileAnEventIsHandledIsReportedAndTheLoopGoesOn();
    void namesItselfAfterItsMenuEntry();
};

void tst_Application::aFailureWhileAnEventIsHandledIsReportedAndTheLoopGoesOn_data()
{
    QTest::addColumn<HandlerFailure>("failure");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("message") << HandlerFailure::Message << QStringList{"Cannot open file /tmp/gone.", "Cannot open file /tmp/gone."};
    QTest::newRow("out of memory") << HandlerFailure::OutOfMemory << QStringList{"Out of memory.", "Out of memory."};
    QTest::newRow("abort") << HandlerFailure::Abort << QStringList();
}

void tst_Application::aFailureWhileAnEventIsHandledIsReportedAndTheLoopGoesOn()
{
    QFETCH(HandlerFailure, failure);
    QFETCH(QStringList, shown);
    FailingWindow window;
    window.failure = failure;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The error boxes are the real ones: each is read and dismissed once it is up.
    QStringList seen;
    QTimer dismisser;
    connect(&dismisser, &QTimer::timeout, this, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << box->text();
            box->accept();
        }
    });
    dismisser.start(10);
    QTest::keyClick(&window, Qt::Key_A);
    QTest::keyClick(&window, Qt::Key_B);
    QCOMPARE(window.keysHandled, 2);
    QCOMPARE(seen, shown);
}

// Taskbars and compositors match the window to the menu entry, and so to its icon, by the
// name the program gives itself: the installed entry's file name.
void tst_Application::namesItselfAfterItsMenuEntry()
{
    const QFileInfo entry(QStringLiteral(QUILLSTONE_DESKTOP_ENTRY));
    QVERIFY2(entry.isFile(), qPrintable(entry.filePath()));
    QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), entry.fileName());
}

// The shell is the application object; it is given no arguments of Qt Test's.
int main(int argc, char* argv[])
{
    int shellArgc = 1;
    char* shellArgv[] = {argv[0], nullptr};
    Application application(shellArgc, shellArgv);
    application.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    tst_Application test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
