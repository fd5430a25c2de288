/*
 * Tests the shell's pure rules and the failure reporting they feed. FakeBoxes stands in for the
 * modal boxes: reportFailure, connectCommand and reportUnfinishedSaves write into its errors and
 * messages lists, and the tests compare those lists. The placement and show-command tests check
 * plain functions against worked tables. The start-up failure tests take the header line of the
 * text either from fixed class, module and address values, or from a live exception and the module
 * it was thrown in.
 */
#include <cerrno>
#include <new>
#include <stdexcept>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/exception.h"
#include "shell/failurereport.h"
#include "fakeboxes.h"
#include "controls/placement.h"
#include "controls/showablepath.h"
#include "core/recoverycopy.h"
#include "unfinishedsaves.h"
#include "showcommand.h"
#include "startupfailure.h"

// Lets StartState be a QTest data column for showCommand_data.
Q_DECLARE_METATYPE(StartState)

// The application shell's rules: the error box's text, which failures it reports, where
// windows go, the launcher's show command and the start-up failure report.
class tst_Shell : public QObject {
    Q_OBJECT

private slots:
    void errorBoxTextGainsAPeriodAfterLettersAndDigits_data();
    void errorBoxTextGainsAPeriodAfterLettersAndDigits();
    void reportedFailures_data();
    void reportedFailures();
    void reportingReleasesTheMouse();
    void failureInACommandIsReportedAndTheLoopGoesOn();
    void unfinishedSavesAreReportedOnce();
    void mainWindowPosition_data();
    void mainWindowPosition();
    void boxPosition_data();
    void boxPosition();
    void showCommand_data();
    void showCommand();
    void startupFailureText_data();
    void startupFailureText();
    void startupFailureTextForARaisedException();
    void startupFailureTextTakesClassAndMessageFromOneFailure_data();
    void startupFailureTextTakesClassAndMessageFromOneFailure();
};

void tst_Shell::errorBoxTextGainsAPeriodAfterLettersAndDigits_data()
{
    // Taken together, the rows show that a period is added when the last character sorts after
    // '.': letters, digits, ':', '?', '/' and non-ASCII letters do, while '!', ')', ' ', ',', '-'
    // and a newline do not. Empty text stays empty.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot open file /tmp/a" << "Cannot open file /tmp/a.";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("question mark") << "Why?" << "Why?.";
    QTest::newRow("colon") << "Reason:" << "Reason:.";
    QTest::newRow("period") << "Stream write error." << "Stream write error.";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    QTest::newRow("parenthesis") << "(none)" << "(none)";
    QTest::newRow("blank") << "trailing " << "trailing ";
    QTest::newRow("line break") << "two\nlines\n" << "two\nlines\n";
    QTest::newRow("comma") << "a," << "a,";
    QTest::newRow("hyphen") << "a-" << "a-";
    QTest::newRow("slash sorts after the period") << "path/" << "path/.";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße.");
    QTest::newRow("empty") << "" << "";
}

void tst_Shell::errorBoxTextGainsAPeriodAfterLettersAndDigits()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

void tst_Shell::reportedFailures_data()
{
    // The failures are passed as std::exception_ptr, so each row hands reportFailure an exception
    // of a different type without throwing it here.
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("program failure") << std::make_exception_ptr(Exception("Stream write error"))
                                     << QStringList{"Stream write error."};
    // EAbort is reported with no box at all, while an Exception with an empty message below still
    // shows one empty box.
    QTest::newRow("abort is silent") << std::make_exception_ptr(EAbort()) << QStringList{};
    QTest::newRow("out of memory") << std::make_exception_ptr(std::bad_alloc()) << QStringList{"Out of memory."};
    QTest::newRow("standard failure") << std::make_exception_ptr(std::runtime_error("broken"))
                                      << QStringList{"broken."};
    // The hostile path is written as raw bytes. The expected text runs it through showablePath, so
    // the row checks that the path goes through that function rather than pinning its notation.
    QTest::newRow("empty message") << std::make_exception_ptr(Exception("")) << QStringList{""};
    // The path shown as it is: its right-to-left override, line break and byte that is no UTF-8
    // in the notation of the pane's boxes, the whole isolated from the message.
    const std::string hostile = "/tmp/\xe2\x80\xaegnp.fxp\nx\xff";
    QTest::newRow("file failure with a hostile path")
        << std::make_exception_ptr(FileError(Failure::OpenFile, hostile, ENOENT))
        << QStringList{"Cannot open file " + showablePath(hostile) + "."};
    // A stream-write failure's text leaves out the path and errno it was built with.
    QTest::newRow("file failure without a path")
        << std::make_exception_ptr(FileError(Failure::StreamWrite, "/tmp/a", ENOSPC)) << QStringList{"Stream write error."};
}

void tst_Shell::reportedFailures()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QStringList, errors);
    FakeBoxes boxes;
    reportFailure(boxes, failure);
    QCOMPARE(boxes.errors, errors);
    // Besides the exact text, no box may hold a U+202E character, a newline or U+FFFD. That holds
    // for every row, not just the hostile one.
    for (const QString& error : boxes.errors)
        QVERIFY(!error.contains(QChar(0x202E)) && !error.contains(u'\n') && !error.contains(QChar(0xFFFD)));
}

void tst_Shell::reportingReleasesTheMouse()
{
    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // A grab left in place would keep the mouse from reaching the error box. The test checks that
    // even the silent EAbort path releases it.
    widget.grabMouse();
    QCOMPARE(QWidget::mouseGrabber(), &widget);
    FakeBoxes boxes;
    reportFailure(boxes, std::make_exception_ptr(EAbort()));
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

void tst_Shell::failureInACommandIsReportedAndTheLoopGoesOn()
{
    FakeBoxes boxes;
    QPushButton button;
    int runs = 0;
    // connectCommand wraps the handler, so a throw inside a slot becomes an error box rather than
    // an exception that escapes into Qt's signal delivery.
    connectCommand(&button, &QPushButton::clicked, &button, boxes, [&runs] {
        ++runs;
        throw Exception("Cannot create file /x");
    });
    button.click();
    // The second click shows that the connection survives the first failure: the handler runs
    // twice and the error is shown twice.
    button.click();
    QCOMPARE(runs, 2);
    QCOMPARE(boxes.errors, (QStringList{"Cannot create file /x.", "Cannot create file /x."}));
}

// A save killed midway in an earlier run left a copy of its text and a record of it: the start
// tells of it in an info box that names both, once.
void tst_Shell::unfinishedSavesAreReportedOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray stateWas = qgetenv("XDG_STATE_HOME");
    // The records are looked for under XDG_STATE_HOME. Pointing it into the temporary folder keeps
    // this test from seeing, or leaving, records in the user's real state directory.
    qputenv("XDG_STATE_HOME", folder.filePath("state").toLocal8Bit());
    const std::string file = folder.filePath("a.fxp").toStdString();
    std::string copy;
    {
        // The inner block ends the RecoveryCopy's lifetime before the report is made, as a process
        // that died would have left it.
        RecoveryCopy recovery;
        // The writer returns true only when all 4 bytes were written.
        const auto write = [](int fd) { return ::write(fd, "text", 4) == 4; };
        QVERIFY(recovery.make(folder.path().toStdString(), "a.fxp", file, write));
        recovery.keep();   // as a process killed midway leaves it
        copy = pendingRecoveries().at(0).copy;
    }
    FakeBoxes boxes;
    reportUnfinishedSaves(boxes);
    // The second call must add nothing: the first report uses up the record.
    reportUnfinishedSaves(boxes);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would
    // otherwise leave the variable pointing into a deleted folder.
    qputenv("XDG_STATE_HOME", stateWas);
    QCOMPARE(boxes.messages, QStringList{QString("The last save of %1 did not finish. Its complete text is in %2.")
                                             .arg(showablePath(file), showablePath(copy))});
    QVERIFY(boxes.errors.isEmpty());
}

void tst_Shell::mainWindowPosition_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QPoint>("position");
    // With a window of 723x509, the position is half the spare room on each axis, rounded down:
    // (1920-723)/2 = 598 and (1080-509)/2 = 285.
    QTest::newRow("full HD") << QSize(1920, 1080) << QPoint(598, 285);
    QTest::newRow("odd sizes round down") << QSize(1025, 769) << QPoint(151, 130);
    // The whole desktop width is used: (3840-723)/2 = 1558, so the window straddles the two
    // monitors.
    QTest::newRow("two monitors side by side") << QSize(3840, 1080) << QPoint(1558, 285);
    QTest::newRow("exactly the window") << QSize(723, 509) << QPoint(0, 0);
    QTest::newRow("smaller than the window") << QSize(640, 480) << QPoint(0, 0);
    // Each axis is clamped on its own: x is 0 because 700 < 723, while y is still (1000-509)/2 =
    // 245.
    QTest::newRow("narrower only") << QSize(700, 1000) << QPoint(0, 245);
}

void tst_Shell::mainWindowPosition()
{
    QFETCH(QSize, desktop);
    QFETCH(QPoint, position);
    QCOMPARE(::mainWindowPosition(desktop, QSize(723, 509)), position);
}

void tst_Shell::boxPosition_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("share");
    QTest::addColumn<QPoint>("position");
    // x centres the box, and share divides the spare height: (1920-600)/2 = 660 and (1080-420)/3 =
    // 220, so there is twice as much room below as above.
    QTest::newRow("file dialog, a third above") << QRect(0, 0, 1920, 1080) << QSize(600, 420) << 3 << QPoint(660, 220);
    // The monitor's origin is added: 1920+(1280-600)/2 = 2260 and (1024-400)/3 = 208.
    QTest::newRow("second monitor") << QRect(1920, 0, 1280, 1024) << QSize(600, 400) << 3 << QPoint(2260, 208);
    QTest::newRow("info box, centred") << QRect(0, 0, 1024, 768) << QSize(300, 120) << 2 << QPoint(362, 324);
    // Unlike the main window, a box larger than its monitor is not clamped: (800-900)/2 = -50 and
    // (600-630)/3 = -10.
    QTest::newRow("larger than the monitor") << QRect(0, 0, 800, 600) << QSize(900, 630) << 3 << QPoint(-50, -10);
}

void tst_Shell::boxPosition()
{
    QFETCH(QRect, monitor);
    QFETCH(QSize, box);
    QFETCH(int, share);
    QFETCH(QPoint, position);
    QCOMPARE(::boxPosition(monitor, box, share), position);
}

void tst_Shell::showCommand_data()
{
    QTest::addColumn<std::optional<int>>("command");
    QTest::addColumn<StartState>("state");
    // Only 3 and 7 change the start state. No command, and 1, 2, 6 and 10, all start normal.
    QTest::newRow("none") << std::optional<int>() << StartState::Normal;
    QTest::newRow("1 normal") << std::optional<int>(1) << StartState::Normal;
    QTest::newRow("2 minimized and active") << std::optional<int>(2) << StartState::Normal;
    QTest::newRow("3 maximized") << std::optional<int>(3) << StartState::Maximized;
    QTest::newRow("6 minimize") << std::optional<int>(6) << StartState::Normal;
    QTest::newRow("7 minimized, not active") << std::optional<int>(7) << StartState::Minimized;
    QTest::newRow("10 default") << std::optional<int>(10) << StartState::Normal;
}

void tst_Shell::showCommand()
{
    QFETCH(std::optional<int>, command);
    QFETCH(StartState, state);
    QCOMPARE(startStateForShowCommand(command), state);
}

void tst_Shell::startupFailureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // The header line is "Exception", the class name, "in module", the module name and "at" with
    // the address as eight upper-case hex digits: 0x1a2b0 gives 0001A2B0.
    QTest::newRow("letter") << "Cannot open file x"
                            << "Exception Exception in module quillstone at 0001A2B0.\nCannot open file x.";
    QTest::newRow("period") << "Done." << "Exception Exception in module quillstone at 0001A2B0.\nDone.";
    // Unlike errorBoxText, this text adds a period after '!' too. Only a message already ending in
    // a period, or an empty one, is left as it is.
    QTest::newRow("exclamation mark gains one too") << "Stop!"
                                                    << "Exception Exception in module quillstone at 0001A2B0.\nStop!.";
    QTest::newRow("empty") << "" << "Exception Exception in module quillstone at 0001A2B0.\n";
}

void tst_Shell::startupFailureText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(::startupFailureText("Exception", "quillstone", 0x1a2b0, message), text);
}

namespace {

// Kept out of line so the throw happens in a function of its own inside the test binary, which the
// module name and the nonzero address in the next test rely on.
[[gnu::noinline]] void failWhileBuilding()
{
    throw Exception("Cannot build the window");
}

}

void tst_Shell::startupFailureTextForARaisedException()
{
    QString text;
    try {
        failWhileBuilding();
    } catch (...) {
        text = ::startupFailureText(std::current_exception());
    }
    // The module must be the test binary itself, tst_shell, and the class must be read from the
    // thrown object.
    const QRegularExpression format(QStringLiteral(
        "^Exception Exception in module tst_shell at ([0-9A-F]{8})\\.\nCannot build the window\\.$"));
    const QRegularExpressionMatch match = format.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    // The address must really be taken from the failure, not left at zero.
    QVERIFY(match.captured(1) != QStringLiteral("00000000"));
}

void tst_Shell::startupFailureTextTakesClassAndMessageFromOneFailure_data()
{
    QTest::addColumn<bool>("whileHandlingAnother");
    QTest::newRow("outside any handler") << false;
    QTest::newRow("while another failure is handled") << true;
}

void tst_Shell::startupFailureTextTakesClassAndMessageFromOneFailure()
{
    // The second row calls startupFailureText while a std::bad_alloc is being handled, so the text
    // must come from the exception_ptr passed in and not from the exception currently in flight.
    QFETCH(bool, whileHandlingAnother);
    std::exception_ptr failure;
    try {
        throw std::out_of_range("Index past the end");
    } catch (...) {
        failure = std::current_exception();
    }
    QString text;
    if (whileHandlingAnother) {
        try {
            throw std::bad_alloc();
        } catch (...) {
            text = ::startupFailureText(failure);
        }
    } else {
        text = ::startupFailureText(failure);
    }
    // Both the class, std::out_of_range, and the message must come from that one exception. Mixing
    // in the bad_alloc would fail here.
    const QRegularExpression format(QStringLiteral(
        "^Exception std::out_of_range in module tst_shell at [0-9A-F]{8}\\.\nIndex past the end\\.$"));
    QVERIFY2(format.match(text).hasMatch(), qPrintable(text));
}

// Creates a QApplication, which reportingReleasesTheMouse needs to show a widget and grab the
// mouse.
QTEST_MAIN(tst_Shell)
#include "tst_shell.moc"
