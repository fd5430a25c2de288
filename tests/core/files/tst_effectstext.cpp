#include "core/effectsfile.h"
#include "core/exception.h"
#include "core/linebreaks.h"
#include "core/textbuffer.h"
#include "core/textcodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

using Offset = TextBuffer::Offset;
using Kind = TextBuffer::EditKind;

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot read " + path.toUtf8() + ")";
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::string bytesOf(const QByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

QByteArray arrayOf(const std::string& bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

std::u16string unitsOf(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

const QString data = QStringLiteral(QUILLSTONE_TEST_DATA);

} // namespace

// The effects file as a TextBuffer's text: read, loaded and saved.
class tst_EffectsText : public QObject {
    Q_OBJECT
private slots:
    void readsTheGoldenFiles_data();
    void readsTheGoldenFiles();
    void readsInChunks_data();
    void readsInChunks();
    void fileGrowingWhileReadIsReadAsOpened();
    void failedReadLeavesTheTextAlone();
    void cancelledReadLeavesTheTextAlone();
    void fileBeyondMemoryIsRefusedUnread();
    void savesByteForByteAfterEdits();
    void typedCharactersSaveAsTheirOwnBytes_data();
    void typedCharactersSaveAsTheirOwnBytes();
};

void tst_EffectsText::readsTheGoldenFiles_data()
{
    QTest::addColumn<QString>("name");
    const QStringList files = QDir(data).entryList({"*.fxp"}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file.chopped(4);
}

void tst_EffectsText::readsTheGoldenFiles()
{
    QFETCH(QString, name);
    const QByteArray expected = contentsOf(data + "/" + name + ".expected");
    TextBuffer buffer;
    QVERIFY(loadEffectsFile(buffer, (data + "/" + name + ".fxp").toStdString()) || expected.isEmpty());
    QCOMPARE(arrayOf(buffer.text()), expected);
    QCOMPARE(buffer.lineCount(), Offset(expected.count('\n') + 1));
    QVERIFY(!buffer.canUndo());
}

void tst_EffectsText::readsInChunks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A read brings at most a mebibyte: a break cut there is still one break.
    const QByteArray fill(1024 * 1024 - 1, 'a');
    QTest::newRow("CR LF cut between two reads") << fill + "\r\n" + fill + "\r\nend";
    QTest::newRow("lone CR at the end of a read") << fill + "\rb" + fill + "\r";
    QTest::newRow("LF at the start of a read") << fill + "a\nb";
    QTest::newRow("megabytes of CR alone") << QByteArray(3 * 1024 * 1024 + 1, '\r');
    QTest::newRow("megabytes of LF alone") << QByteArray(3 * 1024 * 1024 + 1, '\n');
    QTest::newRow("zero bytes only") << QByteArray(2 * 1024 * 1024 + 3, '\0');
}

void tst_EffectsText::readsInChunks()
{
    QFETCH(QByteArray, bytes);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("chunks.fxp");
    writeFile(path, bytes);
    std::vector<Offset> reported;
    const TextBuffer::Loaded loaded = readEffectsFile(path.toStdString(), nullptr, [&](Offset done, Offset total) {
        QCOMPARE(total, Offset(bytes.size()));
        reported.push_back(done);
    });
    QVERIFY(reported.size() > 1);
    QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    QCOMPARE(reported.back(), Offset(bytes.size()));
    TextBuffer buffer;
    buffer.replaceAll(readEffectsFile(path.toStdString()));
    const std::string expected = normaliseLineBreaksReference(bytesOf(bytes));
    QVERIFY(buffer.text() == expected);
    QCOMPARE(buffer.lineCount(), Offset(std::count(expected.begin(), expected.end(), '\n') + 1));
    const auto firstBreak = expected.find('\n');
    QCOMPARE(buffer.offsetOfLine(1), firstBreak == std::string::npos ? expected.size() : firstBreak + 1);
    QVERIFY(buffer.holds(loaded));
}

// Another program appending to the file meanwhile: the text is the file as it was opened.
void tst_EffectsText::fileGrowingWhileReadIsReadAsOpened()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("growing.fxp");
    const QByteArray opened = QByteArray(1024 * 1024 + 10, 'a') + "\n";
    writeFile(path, opened);
    QFile appender(path);
    QVERIFY(appender.open(QIODevice::Append));
    const auto appendMore = [&](Offset, Offset) {
        appender.write("appended meanwhile\n");
        appender.flush();
    };
    const TextBuffer::Loaded loaded = readEffectsFile(path.toStdString(), nullptr, appendMore);
    QVERIFY(loaded.truncated());
    TextBuffer buffer;
    buffer.replaceAll(TextBuffer::fromBytes(bytesOf(opened)));
    QVERIFY(buffer.holds(loaded));

    QVERIFY(!readEffectsFile(path.toStdString()).truncated());
}

void tst_EffectsText::failedReadLeavesTheTextAlone()
{
    TextBuffer buffer;
    buffer.replaceAll(TextBuffer::fromBytes("kept\r\n"));
    buffer.insert(4, "!", Kind::Typing);
    const QTemporaryDir folder;
    const std::string missing = folder.filePath("missing.fxp").toStdString();
    QVERIFY_THROWS_EXCEPTION(Exception, loadEffectsFile(buffer, missing));
    QCOMPARE(buffer.text(), std::string("kept!\r\n"));
    QVERIFY(buffer.undo());
    QCOMPARE(buffer.text(), std::string("kept\r\n"));
}

void tst_EffectsText::cancelledReadLeavesTheTextAlone()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("large.fxp");
    writeFile(path, QByteArray(3 * 1024 * 1024, 'x'));
    TextBuffer buffer;
    buffer.replaceAll(TextBuffer::fromBytes("kept"));
    std::atomic<bool> cancelled = false;
    int parts = 0;
    const auto cancelAfterOnePart = [&](Offset, Offset) {
        ++parts;
        cancelled = true;
    };
    QVERIFY_THROWS_EXCEPTION(EAbort, buffer.replaceAll(readEffectsFile(path.toStdString(), &cancelled, cancelAfterOnePart)));
    QCOMPARE(parts, 1);
    QCOMPARE(buffer.text(), std::string("kept"));
}

// A sparse file of a tebibyte takes no room on disk and more memory than any machine here has.
void tst_EffectsText::fileBeyondMemoryIsRefusedUnread()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("huge.fxp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(1) << 40));
    file.close();
    TextBuffer buffer;
    buffer.replaceAll(TextBuffer::fromBytes("kept"));
    bool progressed = false;
    try {
        buffer.replaceAll(readEffectsFile(path.toStdString(), nullptr, [&](Offset, Offset) { progressed = true; }));
        QFAIL("a tebibyte was read");
    } catch (const Exception& failure) {
        QCOMPARE(QString(failure.what()), QString("Text exceeds memo capacity"));
    }
    QVERIFY(!progressed);
    QCOMPARE(buffer.text(), std::string("kept"));
}

// Edits leave pieces of the loaded block and of typed text side by side; the file gets them all.
void tst_EffectsText::savesByteForByteAfterEdits()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath("saved.fxp");
    TextBuffer buffer;
    QVERIFY(loadEffectsFile(buffer, (data + "/every-byte.fxp").toStdString()));
    std::string expected = bytesOf(contentsOf(data + "/every-byte.expected"));
    const auto edit = [&](Offset from, Offset to, const std::string& bytes) {
        buffer.replace(from, to, bytes);
        expected.replace(std::size_t(from), std::size_t(to - from), bytes);
    };
    edit(0, 0, "start\r\n");
    edit(100, 110, std::string("\0\xff", 2));
    edit(200, 201, "");
    edit(expected.size(), expected.size(), "end");
    writeEffectsFile(path.toStdString(), buffer);
    QCOMPARE(contentsOf(path), arrayOf(expected));

    // The same after undoing one of them: pieces taken back from the history.
    QVERIFY(buffer.undo());
    expected.resize(expected.size() - 3);
    writeEffectsFile(path.toStdString(), buffer);
    QCOMPARE(contentsOf(path), arrayOf(expected));
}

void tst_EffectsText::typedCharactersSaveAsTheirOwnBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("line separator") << QString(QChar(0x2028)) << QByteArray("\xe2\x80\xa8");
    QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << QByteArray("\xe2\x80\xa9");
    QTest::newRow("U+FDD0") << QString(QChar(0xFDD0)) << QByteArray("\xef\xb7\x90");
    QTest::newRow("U+FDD1") << QString(QChar(0xFDD1)) << QByteArray("\xef\xb7\x91");
    QTest::newRow("escaped byte") << QString(QChar(0xDCFF)) << QByteArray("\xff");
}

// What the pane does with a keystroke or a paste: encode, insert, and later save.
void tst_EffectsText::typedCharactersSaveAsTheirOwnBytes()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    const TextCodec codec("UTF-8");
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("typed.fxp");

    TextBuffer buffer;
    buffer.replaceAll(TextBuffer::fromBytes("a\r\nb"));
    buffer.insert(1, codec.encode(unitsOf(typed)), TextBuffer::EditKind::Typing);
    writeEffectsFile(path.toStdString(), buffer);
    QCOMPARE(contentsOf(path), "a" + saved + "\r\nb");

    // And it comes back as the character that was typed.
    TextBuffer reloaded;
    QVERIFY(loadEffectsFile(reloaded, path.toStdString()));
    QCOMPARE(reloaded.lineCount(), TextBuffer::Offset(2));
    QCOMPARE(codec.decode(reloaded.text()), u"a" + unitsOf(typed) + u"\r\nb");
}

QTEST_GUILESS_MAIN(tst_EffectsText)
#include "tst_effectstext.moc"
