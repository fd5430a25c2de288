/*
 * Loads files through the window fixture, sending them to a worker thread through the threshold
 * that init sets, and checks the outcome with the direct load as reference. BlockWatcher filters
 * the window's events so a test can see when a modal progress box blocks the window, what the pane
 * held meanwhile, and whether the window was released. The comparisons use the pane's text, its
 * list of block texts, the document's state and layout caches, files saved to disk, and the errors
 * and messages gathered by FakeBoxes. Each test gets a new window from init, and cleanup destroys
 * it.
 */
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "longlines.h"
#include "windowfixture.h"

namespace {

// Notes when the window is blocked and unblocked by a modal box, which box that is and what
// the pane shows meanwhile.
class BlockWatcher : public QObject {
public:
    // The watcher filters events on the window it is given, so it only sees that window being
    // blocked and released.
    BlockWatcher(QWidget* window, TextPane* pane) : m_pane(pane) { window->installEventFilter(this); }

    bool blockedByProgress = false;
    // The starting value makes a run in which the window was never blocked fail with a readable
    // difference.
    QString textWhileBlocked = QStringLiteral("(never blocked)");
    bool unblocked = false;

protected:
    // Returning false leaves every event to the window, so the watcher only observes.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked) {
            const auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // Only an application-modal progress dialog counts. Any other modal widget, or a
            // progress dialog with a different modality, leaves this false.
            blockedByProgress = box && box->windowModality() == Qt::ApplicationModal;
            textWhileBlocked = m_pane->text();
        } else if (event->type() == QEvent::WindowUnblocked) {
            unblocked = true;
        }
        return false;
    }

private:
    TextPane* m_pane;
};

}

// The Open command with a text large enough for the document to be built on a worker thread:
// the threshold is lowered so that small files take that road too, and what the pane shows
// and does afterwards is held against the direct road.
class tst_LargeText : public QObject, protected WindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bothRoadsShowTheSameText_data();
    void bothRoadsShowTheSameText();
    void thePaneIsAsAfterADirectLoad();
    void editingAndUndoStartFromTheLoadedText();
    void aSecondLoadReplacesTheFirstAndAnEqualOneIsSkipped();
    void theWindowIsBlockedOnlyWhileTheDocumentIsBuilt();
    void failuresLeaveTheTextAndTheWindowUsable();
    void longLinesKeepTheirGlyphs_data();
    void longLinesKeepTheirGlyphs();

private:
    // Block texts show where the document splits lines, which the pane's whole text cannot show
    // for the different line breaks.
    QStringList blocks() const
    {
        QStringList shown;
        for (QTextBlock block = memo()->document()->begin(); block.isValid(); block = block.next())
            shown << block.text();
        return shown;
    }
};

void tst_LargeText::init()
{
    QVERIFY(m_dir.isValid());
    // Fresh fake boxes mean queued answers and recorded errors from one test never reach the next.
    m_boxes = FakeBoxes();
    startWindow();
    // A threshold of one unit sends any non-empty file to the worker, unless a test raises it.
    memo()->setBackgroundThreshold(1);
}

void tst_LargeText::cleanup()
{
    m_form.reset();
}

void tst_LargeText::bothRoadsShowTheSameText_data()
{
    QTest::addColumn<QByteArray>("file");
    // The worker builds the document in chunks of 4 Mi units, each ending after a line break.
    const qsizetype chunk = 4 * 1024 * 1024;
    QByteArray line(998, 'x');
    line += "\r\n";
    // 4 194 304 / 1000 gives 4194 whole lines, 4 194 000 bytes. 303 'y' bytes then fill the text
    // to 4 194 303 bytes, so the CR that follows is unit 4 194 303, the last of the first chunk.
    QByteArray straddling = line.repeated(int(chunk / line.size()));
    // Its CR is the chunk's last unit, its LF the next chunk's first.
    straddling += QByteArray(chunk - straddling.size() - 1, 'y') + "\r\n" + line + "\r\n\r\nz";
    QByteArray manyLines;
    // i not divisible by 3 ends with LF. Of the rest, odd i ends with CR and even i with CR LF: i
    // = 0 gives CR LF, i = 3 gives CR, i = 6 gives CR LF.
    for (int i = 0; manyLines.size() < chunk + 100000; ++i)
        manyLines += QByteArray::number(i) + QByteArray(i % 97, '-') + (i % 3 ? "\n" : i % 2 ? "\r" : "\r\n");

    QTest::newRow("one character") << QByteArray("a");
    QTest::newRow("mixed breaks, none at the end") << QByteArray("a\nb\r\nc\rd\n\re");
    QTest::newRow("only breaks") << QByteArray("\r\n\n\r\r\n");
    QTest::newRow("zero and invalid bytes") << QByteArray("a\0b\xff\xfe\r\n\xe2\x80\xa8 c", 13);
    QTest::newRow("CR LF at the chunk's end") << straddling;
    QTest::newRow("beyond one chunk, many lines") << manyLines;
}

void tst_LargeText::bothRoadsShowTheSameText()
{
    QFETCH(QByteArray, file);
    write("effects.fxp", file);
    // The largest threshold keeps the first load on the direct road, which gives the reference
    // text and blocks.
    memo()->setBackgroundThreshold(std::numeric_limits<qsizetype>::max());
    open("effects.fxp");
    const QString direct = memo()->text();
    const QStringList directBlocks = blocks();

    startWindow();
    memo()->setBackgroundThreshold(1);
    open("effects.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    // Comparing the sizes first gives a readable failure. The texts themselves are checked with
    // QVERIFY so a mismatch does not print megabytes of text.
    QCOMPARE(memo()->text().size(), direct.size());
    QVERIFY(memo()->text() == direct);
    QCOMPARE(memo()->document()->blockCount(), int(directBlocks.size()));
    QVERIFY(blocks() == directBlocks);
}

void tst_LargeText::thePaneIsAsAfterADirectLoad()
{
    QTest::keyClicks(memo(), "old text");
    // The text typed above and these defaults are taken before the load, so the checks below show
    // that loading replaces the text but keeps the pane's settings.
    const QTextOption option = memo()->document()->defaultTextOption();
    const qreal margin = memo()->document()->documentMargin();
    write("effects.fxp", "first line\r\nsecond line\r\nthird line");
    open("effects.fxp");
    QCOMPARE(memo()->text(), QStringLiteral("first line\r\nsecond line\r\nthird line"));
    QCOMPARE(memo()->textCursor().position(), 0);
    QVERIFY(!memo()->textCursor().hasSelection());
    // The load leaves no undo or redo history, so undo cannot bring back the text that was there
    // before.
    QVERIFY(!memo()->document()->isUndoAvailable());
    QVERIFY(!memo()->document()->isRedoAvailable());
    QCOMPARE(memo()->document()->defaultFont(), memo()->font());
    QCOMPARE(memo()->document()->defaultFont().bold(), true);
    QCOMPARE(memo()->document()->defaultTextOption().wrapMode(), option.wrapMode());
    QCOMPARE(memo()->document()->defaultTextOption().tabStopDistance(), option.tabStopDistance());
    QCOMPARE(memo()->document()->documentMargin(), margin);
    QCOMPARE(memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(memo()->palette().color(QPalette::Active, QPalette::Base), QColor(0, 0, 0));
    QVERIFY(memo()->isEnabled());
    QVERIFY(memo()->isReadOnly() == false);
}

void tst_LargeText::editingAndUndoStartFromTheLoadedText()
{
    write("effects.fxp", "loaded\r\ntext");
    open("effects.fxp");
    memo()->setFocus();
    QTest::keyClicks(memo(), "new ");
    QTest::keyClick(memo(), Qt::Key_Return);
    // The cursor starts at 0, so the typed text and the break from Return come before the loaded
    // text.
    QCOMPARE(memo()->text(), QStringLiteral("new \r\nloaded\r\ntext"));
    while (memo()->document()->isUndoAvailable())
        memo()->undo();
    // Undoing everything stops exactly at the loaded text, not at an empty pane.
    QCOMPARE(memo()->text(), QStringLiteral("loaded\r\ntext"));
    while (memo()->document()->isRedoAvailable())
        memo()->redo();
    // The queued dialog answer supplies the save path that the click on VrDemoButton4 asks for.
    // The saved bytes show that the CR LF breaks reach the file.
    m_boxes.dialogAnswers.push_back(path("saved.fxp"));
    click("VrDemoButton4");
    QFile saved(path("saved.fxp"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("new \r\nloaded\r\ntext"));
}

void tst_LargeText::aSecondLoadReplacesTheFirstAndAnEqualOneIsSkipped()
{
    write("one.fxp", "one\n");
    write("two.fxp", "two\ntwo\n");
    open("one.fxp");
    QPointer<QTextDocument> first = memo()->document();
    open("two.fxp");
    // The file has LF breaks, yet the pane shows CR LF.
    QCOMPARE(memo()->text(), QStringLiteral("two\r\ntwo\r\n"));
    // The guard becomes null when the first document is destroyed.
    QVERIFY(first.isNull());   // the first handed-over document is gone, not leaked
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    memo()->setTextCursor(cursor);
    QPointer<QTextDocument> second = memo()->document();
    // Opening the same file again leaves the document and the selection from 2 to 6 as they were.
    open("two.fxp");
    QCOMPARE(memo()->document(), second.data());
    QCOMPARE(memo()->textCursor().selectionStart(), 2);
    QCOMPARE(memo()->textCursor().selectionEnd(), 6);
}

void tst_LargeText::theWindowIsBlockedOnlyWhileTheDocumentIsBuilt()
{
    // 1002 bytes are above the threshold of one, so the document is built on the worker while a
    // progress box is shown.
    write("effects.fxp", QByteArray(1000, 'a') + "\r\n");
    QTest::keyClicks(memo(), "before");
    BlockWatcher watcher(m_form.get(), memo());
    open("effects.fxp");
    QVERIFY(watcher.blockedByProgress);
    // The pane still shows the typed text while the window is blocked, so the old text stays until
    // the build ends.
    QCOMPARE(watcher.textWhileBlocked, QStringLiteral("before"));
    QVERIFY(watcher.unblocked);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(memo()->text(), QString(1000, u'a') + "\r\n");
    // The commands answer again.
    QTest::mouseClick(m_form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QCOMPARE(m_boxes.messages.size(), 2);
}

void tst_LargeText::failuresLeaveTheTextAndTheWindowUsable()
{
    QTest::keyClicks(memo(), "kept");
    open("missing.fxp");
    // The error text names the full path of the missing file.
    QCOMPARE(m_boxes.errors, QStringList{"Cannot open file " + path("missing.fxp") + "."});
    // A capacity of 8 with a 9-byte file must fail. The 8-byte file later must load, so a text
    // exactly at capacity fits.
    memo()->setCapacity(8);
    write("big.fxp", "123456789");
    open("big.fxp");
    QCOMPARE(m_boxes.errors.size(), 2);
    QCOMPARE(m_boxes.errors.last(), QStringLiteral("Text exceeds memo capacity."));
    // After both failures the text typed before them is still there, and no modal box is left
    // open.
    QCOMPARE(memo()->text(), QStringLiteral("kept"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    write("fits.fxp", "12345678");
    open("fits.fxp");
    QCOMPARE(memo()->text(), QStringLiteral("12345678"));
}

void tst_LargeText::longLinesKeepTheirGlyphs_data()
{
    QTest::addColumn<qsizetype>("threshold");
    QTest::addColumn<QByteArray>("file");
    // One unit past longLineUnits, so the line is above the limit and not just at it.
    const QByteArray longLine(longLineUnits + 1, 'l');
    QTest::newRow("one long line, direct") << std::numeric_limits<qsizetype>::max() << longLine;
    QTest::newRow("one long line among short ones, direct")
        << std::numeric_limits<qsizetype>::max() << "short\n" + longLine + "\nshort";
    QTest::newRow("one long line among short ones, worker") << qsizetype(1) << "short\n" + longLine + "\nshort";
}

// Else the caret's blink shapes the whole long line again every time.
void tst_LargeText::longLinesKeepTheirGlyphs()
{
    QFETCH(qsizetype, threshold);
    QFETCH(QByteArray, file);
    memo()->setBackgroundThreshold(threshold);
    write("effects.fxp", file);
    open("effects.fxp");
    QCOMPARE(m_boxes.errors, QStringList());
    QStringList kept;
    for (QTextBlock block = memo()->document()->begin(); block.isValid(); block = block.next())
        kept << QStringLiteral("%1:%2").arg(block.length() - 1).arg(block.layout()->cacheEnabled());
    QStringList expected;
    for (const QByteArray& line : file.split('\n'))
        expected << QStringLiteral("%1:%2").arg(line.size()).arg(line.size() >= longLineUnits);
    QCOMPARE(kept, expected);
}

// The widget tests need a full application object, unlike the map test.
QTEST_MAIN(tst_LargeText)
#include "tst_largetext.moc"
