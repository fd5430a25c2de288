/*
 * Tests PanePrint and printText by printing a TextPane's text to A4 PDF files in a temporary
 * folder and reading them back with poppler's pdftotext and pdfinfo. For each test, init makes a
 * new folder, pane and PanePrint named "effects.fxp". load writes bytes to a file and loads it
 * through the pane in a chosen character set, and printed prints the whole text. Each page read
 * back is reduced to its non-empty lines with their spaces collapsed. The first of those lines is
 * the header "name page N of M", and bodyLines drops it so the rest can be compared with the
 * text's lines.
 */
#include <atomic>

#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "core/exception.h"
#include "print/paneprint.h"
#include "printtext.h"
#include "textpane/textpane.h"

namespace {

// What poppler reads back from a PDF file: the text of every page, pages apart.
QStringList pdfPages(const QString& path)
{
    QProcess pdftotext;
    // -layout keeps each printed row on its own output line, and "-" sends the text to standard
    // output, where it is read back.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(pdftotext.readAllStandardError())};
    // pdftotext ends every page with a form feed, so splitting on it yields one string per page.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    // The output ends with a form feed after the last page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

int pdfPageCount(const QString& path)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    // -1 on failure or when no Pages line is found, which fails any page count comparison.
    if (!pdfinfo.waitForFinished(60000) || pdfinfo.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch pages
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
              .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// A page's lines as a reader sees them: the no-break spaces a box stands on and every run of
// spaces as one space, no empty lines.
QStringList readLines(const QString& page)
{
    QStringList lines;
    for (QString line : page.split(QLatin1Char('\n'))) {
        // simplified trims the ends and turns every run of whitespace into one space: "  a   b "
        // becomes "a b".
        line = line.replace(QChar(0x00a0), QLatin1Char(' ')).simplified();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// The text's own lines on a page: the header, its first line, left out.
QStringList bodyLines(const QString& page)
{
    QStringList lines = readLines(page);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

QStringList numberedLines(int count, const QString& pattern)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(pattern.arg(i, 4, 10, QLatin1Char('0')));
    return lines;
}

QByteArray crlfJoined(const QStringList& lines, const TextCodec& codec)
{
    // Joined with CR LF and no break after the last line, then encoded to bytes in the codec's
    // set.
    return QByteArray::fromStdString(codec.encode(lines.join(QStringLiteral("\r\n")).toStdU16String()));
}

class PdfPrinter : public QPrinter {
public:
    explicit PdfPrinter(const QString& path) : QPrinter(QPrinter::HighResolution)
    {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(path);
        // A fixed A4 page, so the rows per page and the page count do not depend on the printer's
        // default paper.
        setPageSize(QPageSize(QPageSize::A4));
    }
};

}

class tst_Print : public QObject {
    Q_OBJECT

private slots:
    void init();
    void printsEveryLineInItsSet_data();
    void printsEveryLineInItsSet();
    void numbersEveryPage();
    void wrapsLongLinesWhole();
    void printsSelectionAlone();
    void printsPageRange();
    void cancelLeavesNoFile();
    void unwritablePathIsTold_data();
    void unwritablePathIsTold();
    void ctrlPAndMenuOpenTheDialog();

private:
    // The pane with `bytes` as its text in `charset`, read as a load reads a file.
    void load(const QByteArray& bytes, const QByteArray& charset = "UTF-8");
    QString printed(const QString& name = QStringLiteral("out.pdf"));

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TextPane> m_pane;
    PanePrint* m_print = nullptr;
};

void tst_Print::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_pane = std::make_unique<TextPane>(TextCodec("UTF-8"));
    m_print = new PanePrint(*m_pane);
    // This name is what every page header starts with.
    m_print->setDocumentName(QStringLiteral("effects.fxp"));
}

void tst_Print::load(const QByteArray& bytes, const QByteArray& charset)
{
    // The loaded text is also a file in the folder; unwritablePathIsTold uses it as a file
    // standing where a folder should be.
    const QString path = m_dir->filePath(QStringLiteral("text.fxp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // No set named: the one the bytes tell.
    m_pane->setLoadCodec(charset.isEmpty() ? std::nullopt : TextCodec::find(charset.toStdString()));
    m_pane->loadFromFile(path);
}

QString tst_Print::printed(const QString& name)
{
    const QString path = m_dir->filePath(name);
    PdfPrinter printer(path);
    // Prints with the printer's default range, the whole text, and returns the path to read back.
    m_print->printOn(printer);
    return path;
}

void tst_Print::printsEveryLineInItsSet_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const QStringList western = numberedLines(120, QStringLiteral("%1 Größe naïve €uro œuvre «Ça» façade"));
    QTest::newRow("windows-1252") << QByteArray("WINDOWS-1252") << crlfJoined(western, TextCodec("WINDOWS-1252"))
                                  << western;
    // 0x81 is no character in Windows-1252: the pane shows it as a box labelled 81.
    QTest::newRow("windows-1252 byte box") << QByteArray("WINDOWS-1252") << QByteArray("before \x81 after\r\nnext line")
                                           << QStringList {QStringLiteral("before 81 after"), QStringLiteral("next line")};
    const QStringList greek = numberedLines(90, QStringLiteral("%1 Ωμέγα Жук ёлка straße"));
    // A UTF-16LE byte-order mark, then the code units copied as they lie in memory. No set is
    // named, so the load must tell it from the bytes.
    QByteArray utf16("\xff\xfe", 2);
    const std::u16string units = greek.join(QStringLiteral("\r\n")).toStdU16String();
    utf16.append(reinterpret_cast<const char*>(units.data()), qsizetype(units.size() * 2));
    QTest::newRow("utf-16le") << QByteArray() << utf16 << greek;
}

void tst_Print::printsEveryLineInItsSet()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    load(bytes, charset);

    const QString path = printed();
    QStringList lines;
    // Body lines of all pages in order must equal the text's lines, none lost or doubled at page
    // breaks.
    for (const QString& page : pdfPages(path))
        lines += bodyLines(page);
    QCOMPARE(lines, expected);
}

void tst_Print::numbersEveryPage()
{
    constexpr int lineCount = 1000;
    const QStringList lines = numberedLines(lineCount, QStringLiteral("line %1"));
    load(crlfJoined(lines, TextCodec("UTF-8")));
    const QString path = printed();

    const QStringList pages = pdfPages(path);
    const int count = pdfPageCount(path);
    QCOMPARE(pages.size(), count);
    QVERIFY(count > 1);
    // Every page full but the last, so the count follows from the rows of the first.
    const int rowsPerPage = int(bodyLines(pages.first()).size());
    // Ceiling division: with 60 rows per page, (1000 + 59) / 60 = 17 pages.
    QCOMPARE(count, (lineCount + rowsPerPage - 1) / rowsPerPage);
    QStringList all;
    for (int page = 0; page < count; ++page) {
        const QStringList read = readLines(pages[page]);
        // Each header carries its own page number and the same total.
        QCOMPARE(read.value(0), QStringLiteral("effects.fxp page %1 of %2").arg(page + 1).arg(count));
        all += bodyLines(pages[page]);
    }
    QCOMPARE(all, lines);
}

void tst_Print::wrapsLongLinesWhole()
{
    // One line of some 60 KB, many segments of the pane's and many pages, between two short ones.
    QStringList words;
    for (int i = 0; i < 10000; ++i)
        words.append(QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0')));
    const QString longLine = words.join(QLatin1Char(' '));
    load(QStringLiteral("first\r\n%1\r\nlast").arg(longLine).toUtf8());
    const QString path = printed();

    QStringList read;
    for (const QString& page : pdfPages(path))
        read += bodyLines(page);
    // Far more rows than the three lines, so the long line was wrapped, not clipped.
    QVERIFY(read.size() > 100);
    QCOMPARE(read.first(), QStringLiteral("first"));
    QCOMPARE(read.last(), QStringLiteral("last"));
    // The two short lines are dropped, leaving only the long line's rows.
    read.removeFirst();
    read.removeLast();
    // Wrapped at spaces, every word whole on a row, in order, none twice.
    QCOMPARE(read.join(QLatin1Char(' ')), longLine);
}

void tst_Print::printsSelectionAlone()
{
    const QStringList lines = numberedLines(300, QStringLiteral("line %1"));
    load(crlfJoined(lines, TextCodec("UTF-8")));
    const TextBuffer& buffer = m_pane->buffer();
    // From inside line 100 to inside line 102.
    m_pane->setSelection(buffer.offsetOfLine(99) + 5, buffer.offsetOfLine(101) + 7);
    const QString path = m_dir->filePath(QStringLiteral("selection.pdf"));
    PdfPrinter printer(path);
    // Only the selection is printed, and its page is numbered 1 of 1.
    printer.setPrintRange(QPrinter::Selection);
    m_print->printOn(printer);

    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(readLines(pages.first()).value(0), QStringLiteral("effects.fxp page 1 of 1"));
    QCOMPARE(bodyLines(pages.first()), (QStringList {QStringLiteral("0100"), QStringLiteral("line 0101"), QStringLiteral("line 01")}));
}

void tst_Print::printsPageRange()
{
    const QStringList lines = numberedLines(1000, QStringLiteral("line %1"));
    load(crlfJoined(lines, TextCodec("UTF-8")));
    // The whole text is printed first to learn its page count, which a page range must keep in its
    // headers.
    const int all = pdfPageCount(printed(QStringLiteral("all.pdf")));
    QVERIFY(all >= 4);

    const QString path = m_dir->filePath(QStringLiteral("range.pdf"));
    PdfPrinter printer(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    m_print->printOn(printer);
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(readLines(pages[0]).value(0), QStringLiteral("effects.fxp page 2 of %1").arg(all));
    QCOMPARE(readLines(pages[1]).value(0), QStringLiteral("effects.fxp page 3 of %1").arg(all));
    const QStringList first = bodyLines(pages[0]);
    QCOMPARE(first.first(), lines[first.size()]);
}

void tst_Print::cancelLeavesNoFile()
{
    // 3,000 lines, so the drawing passes through many progress calls before it ends.
    const QStringList lines = numberedLines(3000, QStringLiteral("line %1"));
    load(crlfJoined(lines, TextCodec("UTF-8")));
    const QString path = m_dir->filePath(QStringLiteral("old.pdf"));
    // A file already stands at the output path, and a cancelled print must leave it as it was.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();

    PdfPrinter printer(path);
    const TextBuffer& buffer = m_pane->buffer();
    // printText is called directly, not through PanePrint, so the test holds the cancel flag and
    // sees the progress.
    const PrintedText text {buffer.snapshot(0, buffer.size()), m_pane->codec(), QStringLiteral("effects.fxp"),
                            paperFont(m_pane->font())};
    std::atomic<bool> cancelled {false};
    bool drawing = false;
    // Cancelled halfway through the drawing of the pages, once the file is begun.
    const auto progress = [&](TextBuffer::Offset done, TextBuffer::Offset total) {
        // Past three quarters of the total: with a total of 1,000, a call with done above 750
        // cancels.
        if (done > total * 3 / 4) {
            drawing = true;
            cancelled = true;
        }
    };
    // A cancel ends printText with EAbort, not with a finished file.
    QVERIFY_THROWS_EXCEPTION(EAbort, printText(text, printer, cancelled, progress));
    QVERIFY(drawing);
    // Hidden files count too: no partial or temporary file may be left beside the two that were
    // there.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList {QStringLiteral("old.pdf"), QStringLiteral("text.fxp")}));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old file"));
    QCOMPARE(printer.outputFileName(), path);
}

void tst_Print::unwritablePathIsTold_data()
{
    QTest::addColumn<QString>("path");
    // A file stands where a folder should: refused as root too.
    QTest::newRow("under a file") << QStringLiteral("text.fxp/out.pdf");
    QTest::newRow("no folder") << QStringLiteral("missing/out.pdf");
}

void tst_Print::unwritablePathIsTold()
{
    QFETCH(QString, path);
    load("some text");
    const QString full = m_dir->filePath(path);
    PdfPrinter printer(full);
    try {
        m_print->printOn(printer);
        QFAIL("the print did not fail");
    } catch (const FileError& failure) {
        // The message names the full path that could not be made.
        QCOMPARE(QString::fromStdString(failure.what()), QStringLiteral("Cannot create file ") + full);
    }
    QCOMPARE(QString::fromStdString(m_pane->buffer().text()), QStringLiteral("some text"));
    // Folders count too: the failed print must not create "missing".
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("text.fxp")});
}

void tst_Print::ctrlPAndMenuOpenTheDialog()
{
    load("one\r\ntwo");
    const QString path = m_dir->filePath(QStringLiteral("asked.pdf"));
    QList<bool> asked;
    // The dialog is replaced by a function that records whether a selection was offered and writes
    // to the PDF path. It accepts only the first time it is asked.
    m_print->setPrintDialog([&](QPrinter& printer, bool selection) {
        asked.append(selection);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return asked.size() == 1;   // the second time, the user cancels
    });
    QTest::keyClick(m_pane.get(), Qt::Key_P, Qt::ControlModifier);
    // Ctrl+P with no selection asks once, with false, and prints the whole text.
    QCOMPARE(asked, QList<bool> {false});
    QCOMPARE(bodyLines(pdfPages(path).value(0)), (QStringList {QStringLiteral("one"), QStringLiteral("two")}));

    QFile::remove(path);
    // With a selection, the context menu's print asks with true. This time the dialog cancels, so
    // no file is written.
    m_pane->setSelection(0, 2);
    std::unique_ptr<QMenu> menu(m_pane->createStandardContextMenu());
    auto* print = menu->findChild<QAction*>(QStringLiteral("print"));
    QVERIFY(print);
    // The menu has a print preview entry beside print.
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("print-preview")));
    print->trigger();
    QCOMPARE(asked, (QList<bool> {false, true}));
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(tst_Print)
#include "tst_print.moc"
