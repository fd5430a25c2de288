/*
 * Drives the main window's commands end to end through WindowFixture. Each test writes files into
 * a temporary directory, presses the window's buttons, and queues one answer for each file dialog
 * it expects, with std::nullopt standing for Cancel. It then checks the pane's text, the buffer's
 * bytes, and the errors and messages that the test double collected. init starts a fresh window,
 * and cleanup destroys it and empties the directory, so nothing carries over from one test to the
 * next.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "windowfixture.h"
#include "panetext.h"

// The four commands of the main window, with the modal boxes answered by a test double.
class tst_Commands : public QObject, protected WindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openShowsTheFileWithCrLfLineBreaks_data();
    void openShowsTheFileWithCrLfLineBreaks();
    void openThenSaveKeepsEveryByteButLineBreaks();
    void cancelledDialogsChangeNothing();
    void missingFileIsReportedAndTheDialogProposesIt();
    void loadingTheSameTextAgainLeavesTheCaret();
    void aGrowingFileIsReadAsItWasOpenedAndSaidSo();
    void emptyFileEmptiesThePane();
    void saveReplacesALongerFileWithoutAQuestion();
    void saveUnderANameWithoutExtension();
    void saveFailureIsReported();
    void dialogsRememberTheirOwnPaths();
    void pathTooLongCountsAsCancel();
    void infoShowsTheTwoMessagesInOrder();
    void closeEndsWithoutAQuestion();

};

void tst_Commands::init()
{
    QVERIFY(m_dir.isValid());
    startWindow();
}

void tst_Commands::cleanup()
{
    // The window goes before its files are removed, and the directory is made again because the
    // next test's init reuses m_dir's path.
    m_form.reset();
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void tst_Commands::openShowsTheFileWithCrLfLineBreaks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Each row gives the file's bytes, the pane's text with every break as CR LF, and the buffer's
    // lines. A final break leaves an empty last line: two breaks give three lines here.
    QTest::newRow("LF") << QByteArray("a\nb\n") << "a\r\nb\r\n" << QStringList{"a", "b", ""};
    QTest::newRow("CR LF, no final break") << QByteArray("a\r\nb") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb") << "a\r\nb" << QStringList{"a", "b"};
    // LF followed by CR is two breaks rather than one, so an empty line lies between them.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    // A zero byte is neither a break nor an end: it stays inside its line.
    QTest::newRow("zero byte kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3) << QStringList{QString::fromUtf16(u"a\u0000b", 3)};
}

void tst_Commands::openShowsTheFileWithCrLfLineBreaks()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    write("effects.fxp", file);
    open("effects.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(paneText(*memo()), text);
    QStringList shown;
    const TextBuffer& buffer = memo()->buffer();
    // Each line is taken from the buffer's bytes between its start and its end, without the break
    // as the expected lines show, and is then decoded. The check thus covers the buffer and the
    // codec as well as the pane.
    for (TextBuffer::Offset line = 0; line < buffer.lineCount(); ++line) {
        const std::string bytes = buffer.text(buffer.offsetOfLine(line), buffer.lineEnd(line));
        shown << QString::fromStdU16String(memo()->codec().decode(bytes));
    }
    QCOMPARE(shown, lines);
}

void tst_Commands::openThenSaveKeepsEveryByteButLineBreaks()
{
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    QByteArray expected = everyByte;
    // For example, the bytes 0A 0B 0C 0D come back as 0D 0A 0B 0C 0D 0A.
    expected.replace("\r", "\n").replace("\n", "\r\n");   // here CR and LF are apart: each one break
    write("all.fxp", everyByte + "\xff\xfe invalid \xc3( \xe2\x80\xa8 end");
    open("all.fxp");
    save("copy.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    // Every other byte, including those appended after the 256 values, must come back unchanged.
    QCOMPARE(read("copy.fxp"), expected + "\xff\xfe invalid \xc3( \xe2\x80\xa8 end");
}

void tst_Commands::cancelledDialogsChangeNothing()
{
    QTest::keyClicks(memo(), "kept");
    // Two cancelled dialogs, first the open one and then the save one: nothing may be loaded,
    // reported or written.
    m_boxes.dialogAnswers = {std::nullopt, std::nullopt};
    click("VrDemoButton1");
    click("VrDemoButton4");
    QCOMPARE(m_boxes.dialogsSeen.size(), size_t(2));
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(paneText(*memo()), QStringLiteral("kept"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Asked again, the dialogs still propose their defaults, the open one without an extension and
    // the save one with it, since a cancel records no path.
    m_boxes.dialogAnswers = {std::nullopt, std::nullopt};
    click("VrDemoButton1");
    click("VrDemoButton4");
    QCOMPARE(m_boxes.dialogsSeen[2].proposedName, QStringLiteral("effects"));
    QCOMPARE(m_boxes.dialogsSeen[3].proposedName, QStringLiteral("effects.fxp"));
}

void tst_Commands::missingFileIsReportedAndTheDialogProposesIt()
{
    QTest::keyClicks(memo(), "kept");
    open("effects");
    // The failed open is reported with its shown path and leaves the typed text in place. The next
    // open dialog proposes that full path.
    QCOMPARE(m_boxes.errors, QStringList{"Cannot open file " + shownPath("effects") + "."});
    QCOMPARE(paneText(*memo()), QStringLiteral("kept"));
    m_boxes.dialogAnswers.push_back(std::nullopt);
    click("VrDemoButton1");
    QCOMPARE(m_boxes.dialogsSeen.back().proposedName, path("effects"));
}

void tst_Commands::loadingTheSameTextAgainLeavesTheCaret()
{
    write("e.fxp", "first line\nsecond line\n");
    open("e.fxp");
    // Anchor 3 and caret 8 must both survive a reopen of the same bytes, because the text is not
    // handed over again.
    memo()->setSelection(3, 8);
    open("e.fxp");
    QCOMPARE(memo()->anchorPosition(), TextBuffer::Offset(3));
    QCOMPARE(memo()->cursorPosition(), TextBuffer::Offset(8));
    // One character more in the second line makes the texts differ, so the text is replaced and
    // the selection is gone.
    write("e.fxp", "first line\nsecond line!\n");
    open("e.fxp");
    QCOMPARE(paneText(*memo()), QStringLiteral("first line\r\nsecond line!\r\n"));
    QVERIFY(!memo()->hasSelection());
}

void tst_Commands::aGrowingFileIsReadAsItWasOpenedAndSaidSo()
{
    // Another program appends lines as fast as it can, before, during and after the read.
    write("log.fxp", QByteArray());
    // Opened for appending outside the program's own file code, so that writes go on while the
    // window reads.
    const int fd = ::open(QFile::encodeName(path("log.fxp")).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(fd >= 0);
    std::atomic<bool> stop = false;
    std::thread appender([&] {
        const QByteArray lines = QByteArray("x\n").repeated(4096);
        // Writes 4096 lines of two bytes each at a time, until stopped or until a write comes up
        // short.
        while (!stop && ::write(fd, lines.constData(), std::size_t(lines.size())) == lines.size()) {
        }
    });
    // Waits for at least 4 MB, so that the read meets a file that is still being appended to.
    QTRY_VERIFY(QFileInfo(path("log.fxp")).size() >= 4 * 1024 * 1024);
    open("log.fxp");
    stop = true;
    appender.join();
    ::close(fd);

    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(m_boxes.messages,
             QStringList{"The file " + shownPath("log.fxp")
                         + " was still growing while it was read: the text holds what it held when it was opened."});
    // Whole lines of what was there, each break made CR LF, and less than the file holds now.
    const std::string text = memo()->buffer().text();
    // At least 4 MB of two-byte lines becomes three bytes a line with CR LF, which is at least 6
    // MB.
    QVERIFY(text.size() >= 6u * 1024 * 1024);
    // The text's lines, at two bytes each on disk, add up to less than the file now holds.
    QVERIFY(text.size() / 3 * 2 < std::size_t(QFileInfo(path("log.fxp")).size()));
    // Whole lines only: the buffer is exactly text.size() / 3 copies of "x\r\n", with no torn line
    // at the end.
    QCOMPARE(QByteArray::fromStdString(text), QByteArray("x\r\n").repeated(int(text.size() / 3)));

    // Once it has stopped growing, the whole file is read and nothing is said.
    m_boxes.messages.clear();
    open("log.fxp");
    QCOMPARE(m_boxes.messages, QStringList());
    // Once appending has stopped, every line is read: the file's size / 2 lines at 3 bytes each,
    // so 4 MB on disk gives 6 MB.
    QCOMPARE(memo()->buffer().size(), TextBuffer::Offset(QFileInfo(path("log.fxp")).size() / 2 * 3));
}

void tst_Commands::emptyFileEmptiesThePane()
{
    // Text typed earlier is cleared by the empty file, and saving then writes zero bytes.
    QTest::keyClicks(memo(), "something");
    write("empty.fxp", "");
    open("empty.fxp");
    QCOMPARE(paneText(*memo()), QString());
    save("saved.fxp");
    QCOMPARE(read("saved.fxp"), QByteArray(""));
}

void tst_Commands::saveReplacesALongerFileWithoutAQuestion()
{
    write("old.fxp", "a much longer old text\r\n");
    QTest::keyClicks(memo(), "new");
    // Return in the pane is saved as CR LF.
    QTest::keyClick(memo(), Qt::Key_Return);
    // The old file is longer than the new text, and must be replaced whole, with no question
    // asked.
    save("old.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(read("old.fxp"), QByteArray("new\r\n"));
}

void tst_Commands::saveUnderANameWithoutExtension()
{
    QTest::keyClicks(memo(), "n");
    // The name is used as given, with no extension appended.
    save("notes");
    QCOMPARE(read("notes"), QByteArray("n"));
    QVERIFY(!QFile::exists(path("notes.fxp")));
}

void tst_Commands::saveFailureIsReported()
{
    // A directory under the chosen name cannot be created as a file. A path inside a missing
    // directory fails the same way, and the pane's text stays.
    QVERIFY(QDir(m_dir.path()).mkdir("folder"));
    QTest::keyClicks(memo(), "text");
    save("folder");
    QCOMPARE(m_boxes.errors, QStringList{"Cannot create file " + shownPath("folder") + "."});
    QCOMPARE(paneText(*memo()), QStringLiteral("text"));
    save("missing/effects.fxp");
    QCOMPARE(m_boxes.errors.last(), "Cannot create file " + shownPath("missing/effects.fxp") + ".");
}

void tst_Commands::dialogsRememberTheirOwnPaths()
{
    write("in.fxp", "x");
    open("in.fxp");
    m_boxes.dialogAnswers = {std::nullopt, std::nullopt};
    click("VrDemoButton4");
    click("VrDemoButton1");
    // dialogsSeen[0] came from open("in.fxp"). The unused save dialog still proposes its default,
    // while the open dialog proposes the file last opened.
    QCOMPARE(m_boxes.dialogsSeen[1].proposedName, QStringLiteral("effects.fxp"));
    QCOMPARE(m_boxes.dialogsSeen[2].proposedName, path("in.fxp"));
    save("out.fxp");
    m_boxes.dialogAnswers = {std::nullopt};
    // After a save, the save dialog proposes the path saved to.
    click("VrDemoButton4");
    QCOMPARE(m_boxes.dialogsSeen.back().proposedName, path("out.fxp"));
    QCOMPARE(m_boxes.dialogsSeen.back().kind, FileDialog::Save);
    QCOMPARE(m_boxes.dialogsSeen.back().title, QStringLiteral("Save the effects.fxp"));
}

void tst_Commands::pathTooLongCountsAsCancel()
{
    QTest::keyClicks(memo(), "kept");
    // A path of 5000 characters is handled like a cancel: nothing is reported or loaded, and the
    // open dialog keeps its default.
    m_boxes.dialogAnswers.push_back("/" + QString(5000, u'a'));
    click("VrDemoButton1");
    QCOMPARE(m_boxes.errors, QStringList());
    QCOMPARE(paneText(*memo()), QStringLiteral("kept"));
    m_boxes.dialogAnswers.push_back(std::nullopt);
    click("VrDemoButton1");
    QCOMPARE(m_boxes.dialogsSeen.back().proposedName, QStringLiteral("effects"));
}

void tst_Commands::infoShowsTheTwoMessagesInOrder()
{
    QTest::keyClicks(memo(), "untouched");
    // The information button shows its two messages in this order and leaves the text alone.
    QTest::mouseClick(m_form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QCOMPARE(m_boxes.messages,
             (QStringList{"Programmed by zelm tevu , tinkerbox", "Arbeitszeit : 5-6 Tage"}));
    QCOMPARE(paneText(*memo()), QStringLiteral("untouched"));
}

void tst_Commands::closeEndsWithoutAQuestion()
{
    QTest::keyClicks(memo(), "unsaved");
    // Unsaved text does not hold the close up: the window hides with no box shown.
    click("VrDemoButton3");
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_boxes.messages, QStringList());
    QCOMPARE(m_boxes.errors, QStringList());
}

// Creates the application object and runs every slot, each one with init before it and cleanup
// after it.
QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
