#include "core/effectsfile.h"
#include "core/effectstext.h"
#include "core/exception.h"
#include "core/linebreaks.h"
#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "core/unicodeform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

// The units, surrogates alone and values past U+10FFFF among them, as `form` writes them.
QByteArray unitsIn(UnicodeForm form, const std::vector<std::uint32_t>& units)
{
    const std::size_t size = UnicodeDecoder::unitSize(form);
    const bool little = form == UnicodeForm::Utf16LE || form == UnicodeForm::Utf32LE;
    QByteArray bytes;
    for (const std::uint32_t unit : units) {
        for (std::size_t i = 0; i < size; ++i)
            bytes += char((unit >> (8 * (little ? i : size - 1 - i))) & 0xFF);
    }
    return bytes;
}

// What one decoder makes of the whole file, its line breaks made CR LF.
std::string decodedWhole(UnicodeForm form, const QByteArray& file)
{
    UnicodeDecoder decoder(form);
    std::string held;
    decoder.decode(bytesOf(file), held);
    decoder.finish(held);
    return normaliseLineBreaksReference(held);
}

// Where each line of `text` starts, after the first.
std::vector<Offset> lineStarts(const std::string& text)
{
    std::vector<Offset> starts;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

// The loaded text is `expected`, its lines where `expected` has them.
bool holdsTheText(const TextBuffer& text, const std::string& expected)
{
    if (text.text() != expected)
        return false;
    const std::vector<Offset> starts = lineStarts(expected);
    if (text.lineCount() != starts.size() + 1)
        return false;
    for (std::size_t line = 0; line < starts.size(); ++line) {
        if (text.offsetOfLine(line + 1) != starts[line])
            return false;
    }
    return true;
}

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
    void readsInTheSetItsBytesTell_data();
    void readsInTheSetItsBytesTell();
    void unicodeTextsComeBackInTheirOwnForm_data();
    void unicodeTextsComeBackInTheirOwnForm();
    void editsAreWrittenInTheTextsSet();
    void unmarkedUnicodeTextsAreFoundAndComeBack_data();
    void unmarkedUnicodeTextsAreFoundAndComeBack();
    void aLaterByteIsJudgedAgain_data();
    void aLaterByteIsJudgedAgain();
    void aGuessedTextIsReadOnEveryCore_data();
    void aGuessedTextIsReadOnEveryCore();
    void aUnicodeTextIsReadOnEveryCoreWhereverItsSpansCut_data();
    void aUnicodeTextIsReadOnEveryCoreWhereverItsSpansCut();
    void aLargeUnicodeTextIsReadOnEveryCore();
    void unicodeTextIsWrittenWholeWhereverItsPiecesCut_data();
    void unicodeTextIsWrittenWholeWhereverItsPiecesCut();
    void largeUnicodeTextIsWrittenWhole();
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
    buffer.takeLoaded(readEffectsFile(path.toStdString()));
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
    buffer.takeLoaded(TextBuffer::fromBytes(bytesOf(opened)));
    QVERIFY(buffer.holds(loaded));

    QVERIFY(!readEffectsFile(path.toStdString()).truncated());
}

void tst_EffectsText::failedReadLeavesTheTextAlone()
{
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes("kept\r\n"));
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
    buffer.takeLoaded(TextBuffer::fromBytes("kept"));
    std::atomic<bool> cancelled = false;
    int parts = 0;
    const auto cancelAfterOnePart = [&](Offset, Offset) {
        ++parts;
        cancelled = true;
    };
    QVERIFY_THROWS_EXCEPTION(EAbort, buffer.takeLoaded(readEffectsFile(path.toStdString(), &cancelled, cancelAfterOnePart)));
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
    buffer.takeLoaded(TextBuffer::fromBytes("kept"));
    bool progressed = false;
    try {
        buffer.takeLoaded(readEffectsFile(path.toStdString(), nullptr, [&](Offset, Offset) { progressed = true; }));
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
    buffer.takeLoaded(TextBuffer::fromBytes("a\r\nb"));
    buffer.insert(1, codec.encode(unitsOf(typed)), TextBuffer::EditKind::Typing);
    writeEffectsFile(path.toStdString(), buffer);
    QCOMPARE(contentsOf(path), "a" + saved + "\r\nb");

    // And it comes back as the character that was typed.
    TextBuffer reloaded;
    QVERIFY(loadEffectsFile(reloaded, path.toStdString()));
    QCOMPARE(reloaded.lineCount(), TextBuffer::Offset(2));
    QCOMPARE(codec.decode(reloaded.text()), u"a" + unitsOf(typed) + u"\r\nb");
}

void tst_EffectsText::readsInTheSetItsBytesTell_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("chosen");   // empty: none
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<bool>("marked");

    const QByteArray german("Name=Gr\xfcner Schein \x96 \x84Stra\xdf" "e\x93 5 \x80\r\nDie Gr\xf6\xdf" "e der \xc4pfel "
                            "\xfc" "bertrifft alle Erwartungen, sch\xf6ne Gr\xfc\xdf" "e aus M\xfcnchen.\r\n");
    QTest::newRow("Windows-1252") << german << "" << "WINDOWS-1252" << german << false;
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbcn\n") << "" << "UTF-8" << QByteArray("Gr\xc3\xbcn\r\n") << false;
    // The mark is the file's: the text starts after it.
    QTest::newRow("UTF-8 by its mark") << QByteArray("\xef\xbb\xbfGr\xc3\xbcn\n") << "" << "UTF-8"
                                       << QByteArray("Gr\xc3\xbcn\r\n") << true;
    QTest::newRow("UTF-16LE by its mark") << QByteArray("\xff\xfe" "a\0\n\0\xfc\0", 8) << "" << "UTF-16LE"
                                          << QByteArray("a\r\n\xc3\xbc") << true;
    QTest::newRow("UTF-16BE by its mark") << QByteArray("\xfe\xff\0a\0\r\0\n", 8) << "" << "UTF-16BE"
                                          << QByteArray("a\r\n") << true;
    QTest::newRow("UTF-32LE by its mark") << QByteArray("\xff\xfe\0\0" "a\0\0\0", 8) << "" << "UTF-32LE"
                                          << QByteArray("a") << true;
    QTest::newRow("UTF-32BE by its mark") << QByteArray("\0\0\xfe\xff\0\0\0a", 8) << "" << "UTF-32BE"
                                          << QByteArray("a") << true;
    QTest::newRow("a mark alone") << QByteArray("\xff\xfe") << "" << "UTF-16LE" << QByteArray() << true;
    // A second mark is a character of the text.
    QTest::newRow("two marks") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << "" << "UTF-8" << QByteArray("\xef\xbb\xbf")
                               << true;
    QTest::newRow("a chosen set wins over the bytes") << german << "WINDOWS-1251" << "WINDOWS-1251" << german << false;
    QTest::newRow("over a mark too") << QByteArray("\xff\xfe" "a\0", 4) << "WINDOWS-1252" << "WINDOWS-1252"
                                     << QByteArray("\xff\xfe" "a\0", 4) << false;
    QTest::newRow("a chosen set's own mark") << QByteArray("\xef\xbb\xbf" "a") << "UTF-8" << "UTF-8" << QByteArray("a")
                                             << true;
    QTest::newRow("a chosen UTF-16 without a mark") << QByteArray("a\0b\0", 4) << "UTF-16LE" << "UTF-16LE"
                                                    << QByteArray("ab") << false;
}

// The set comes with the text: a mark, the guess from the bytes, or the set chosen.
void tst_EffectsText::readsInTheSetItsBytesTell()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, chosen);
    QFETCH(QString, charset);
    QFETCH(QByteArray, held);
    QFETCH(bool, marked);
    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    writeFile(path, file);
    const std::optional<TextCodec> codec = chosen.isEmpty() ? std::nullopt : TextCodec::find(chosen.toStdString());
    EffectsText read = readEffectsText(path.toStdString(), codec);
    QCOMPARE(QString::fromStdString(read.codec.charsetName()), charset);
    QCOMPARE(read.marked, marked);
    TextBuffer text;
    text.takeLoaded(std::move(read.loaded));
    QCOMPARE(arrayOf(text.text()), held);
}

void tst_EffectsText::unicodeTextsComeBackInTheirOwnForm_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");

    // An editor's UTF-16LE with its mark: CR LF, a lone surrogate, a pair and an odd last byte.
    const QByteArray utf16("\xff\xfe" "a\0\r\0\n\0\x3d\xd8" "b\0\x3d\xd8\x00\xde\xac\x20" "c", 19);
    QTest::newRow("UTF-16LE unchanged") << utf16 << utf16;
    QTest::newRow("UTF-32BE unchanged") << QByteArray("\0\0\xfe\xff\0\0\0a\0\x11\0\0\0\0\xd8\0\xff", 17)
                                        << QByteArray("\0\0\xfe\xff\0\0\0a\0\x11\0\0\0\0\xd8\0\xff", 17);
    // Line breaks become CR LF as units of the form, never as bytes among them.
    QTest::newRow("UTF-16LE lone breaks") << QByteArray("\xff\xfe" "a\0\n\0b\0\r\0", 10)
                                          << QByteArray("\xff\xfe" "a\0\r\0\n\0b\0\r\0\n\0", 14);
    QTest::newRow("UTF-16BE lone breaks") << QByteArray("\xfe\xff\0\n", 4) << QByteArray("\xfe\xff\0\r\0\n", 6);
    QTest::newRow("UTF-32LE lone break") << QByteArray("\xff\xfe\0\0\n\0\0\0", 8)
                                         << QByteArray("\xff\xfe\0\0\r\0\0\0\n\0\0\0", 12);
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbf" "a\nb") << QByteArray("\xef\xbb\xbf" "a\r\nb");
    QTest::newRow("UTF-16LE without a mark, chosen") << QByteArray("a\0\n\0", 4) << QByteArray("a\0\r\0\n\0", 6);
}

void tst_EffectsText::unicodeTextsComeBackInTheirOwnForm()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    writeFile(path, file);
    // A file without a mark names its form; one with a mark tells it.
    const std::optional<TextCodec> chosen =
        QByteArray(QTest::currentDataTag()).contains("chosen") ? TextCodec::find("UTF-16LE") : std::nullopt;
    EffectsText read = readEffectsText(path.toStdString(), chosen);
    TextBuffer text;
    text.takeLoaded(std::move(read.loaded));
    const QString copy = dir.filePath("copy.fxp");
    writeEffectsText(copy.toStdString(), text, read.codec, read.marked);
    QCOMPARE(contentsOf(copy), saved);
}

// A typed letter in a UTF-16 text is written as its unit; in a Windows-1252 one, as its byte.
void tst_EffectsText::editsAreWrittenInTheTextsSet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    writeFile(path, QByteArray("\xff\xfe" "a\0", 4));
    EffectsText read = readEffectsText(path.toStdString(), std::nullopt);
    TextBuffer text;
    text.takeLoaded(std::move(read.loaded));
    text.insert(text.size(), read.codec.encode(u"\u00fc\u20ac"), Kind::Typing);
    // At the head of the text, an edit lands after the file's mark.
    text.insert(0, read.codec.encode(u"Z"), Kind::Other);
    writeEffectsText(path.toStdString(), text, read.codec, read.marked);
    QCOMPARE(contentsOf(path), QByteArray("\xff\xfe" "Z\0a\0\xfc\0\xac\x20", 10));
    text.remove(0, text.size());
    writeEffectsText(path.toStdString(), text, read.codec, read.marked);
    QCOMPARE(contentsOf(path), QByteArray("\xff\xfe"));

    const TextCodec western = *TextCodec::find("WINDOWS-1252");
    text.takeLoaded(TextBuffer::fromBytes("Gr\xfcn"));
    text.insert(text.size(), western.encode(u"\u00fc\u20ac"), Kind::Typing);
    writeEffectsText(path.toStdString(), text, western);
    QCOMPARE(contentsOf(path), QByteArray("Gr\xfcn\xfc\x80"));
}

void tst_EffectsText::unmarkedUnicodeTextsAreFoundAndComeBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("chosen");      // empty: none
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("lookalike");

    const QByteArray lines("[Effect]\r\nName=Gr\xfcn\r\nColour=\x80 5\r\n");
    const auto in = [](const char* form) {
        return arrayOf(encodeUnicodeForm(*unicodeFormNamed(form), "[Effect]\r\nName=Gr\xc3\xbcn\r\nColour=\xe2\x82\xac 5\r\n"));
    };
    for (const char* form : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"})
        QTest::addRow("%s without its mark", form) << in(form) << "" << form << "";
    // Read byte for byte, its CR and LF bytes are halves of its units, not line breaks.
    QTest::newRow("UTF-16LE read as Windows-1252") << in("UTF-16LE") << "WINDOWS-1252" << "WINDOWS-1252" << "UTF-16LE";
    QTest::newRow("UTF-32BE read as UTF-8") << in("UTF-32BE") << "UTF-8" << "UTF-8" << "UTF-32BE";
    QTest::newRow("UTF-16LE too short to tell") << QByteArray("\r\0\n\0", 4) << "" << "UTF-8" << "UTF-16LE";
    QTest::newRow("UTF-16LE with a lone surrogate")
        << in("UTF-16LE") + QByteArray("\x00\xdc\n\0", 4) << "" << "WINDOWS-1252" << "UTF-16LE";
    QTest::newRow("Windows-1252") << lines << "" << "WINDOWS-1252" << "";
}

// A UTF-16 or UTF-32 text without a mark is read in its form and written back in it; one read
// byte for byte all the same keeps its bytes, and says what it looks like. Either way a save of
// the text as it was read gives back the file.
void tst_EffectsText::unmarkedUnicodeTextsAreFoundAndComeBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, chosen);
    QFETCH(QString, charset);
    QFETCH(QString, lookalike);
    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    writeFile(path, file);
    const std::optional<TextCodec> codec = chosen.isEmpty() ? std::nullopt : TextCodec::find(chosen.toStdString());
    EffectsText read = readEffectsText(path.toStdString(), codec, nullptr, {}, Parallelism{3, 4});
    QCOMPARE(QString::fromStdString(read.codec.charsetName()), charset);
    QCOMPARE(QString::fromStdString(read.lookalike), lookalike);
    TextBuffer text;
    text.takeLoaded(std::move(read.loaded));
    if (read.codec.fileForm())
        QCOMPARE(arrayOf(text.text()), QByteArray("[Effect]\r\nName=Gr\xc3\xbcn\r\nColour=\xe2\x82\xac 5\r\n"));
    const QString copy = dir.filePath("copy.fxp");
    writeEffectsText(copy.toStdString(), text, read.codec);
    QCOMPARE(contentsOf(copy), file);
}

void tst_EffectsText::aLaterByteIsJudgedAgain_data()
{
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<QString>("read");   // the late bytes as the text's set reads them

    QTest::newRow("Windows-1252") << QByteArray("Gr\xf6\xdf" "e=5\r\nF\xfcllung=gr\xfcn\r\n") << QString::fromUtf8("Gr\u00f6\u00dfe=5\r\nF\u00fcllung=gr\u00fcn\r\n");
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xb6\xc3\x9f" "e=5\r\n") << QString::fromUtf8("Gr\u00f6\u00dfe=5\r\n");
    QTest::newRow("ASCII") << QByteArray("Size=5\r\n") << QStringLiteral("Size=5\r\n");
}

// A text of 12 MB is judged on a sample: ASCII lines whose only letters above ASCII lie near
// its end, where no stretch of the sample reaches. The load reads them, and the set is judged
// again before the text is shown.
void tst_EffectsText::aLaterByteIsJudgedAgain()
{
    QFETCH(QByteArray, late);
    QFETCH(QString, read);
    QByteArray file;
    const QByteArray line("Effect=Green glow, size 5, speed 12, colour 0x00FF00\r\n");
    file.reserve(12 * 1024 * 1024 + 4096);
    while (file.size() < 12 * 1024 * 1024)
        file += line;
    file += late;
    file += line;
    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    writeFile(path, file);
    EffectsText text = readEffectsText(path.toStdString(), std::nullopt);
    QCOMPARE(QString::fromStdU16String(text.codec.decode(bytesOf(late))), read);
}

void tst_EffectsText::aGuessedTextIsReadOnEveryCore_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("charset");
    const QString russian = QString::fromUtf8(
        "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 "
        "\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a, \u0434\u0430 "
        "\u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e.\r\n"
        "\u041c\u043e\u0441\u043a\u0432\u0430 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u0430 \u0420\u043e\u0441\u0441\u0438\u0438, "
        "\u0441\u0430\u043c\u044b\u0439 \u0431\u043e\u043b\u044c\u0448\u043e\u0439 \u0433\u043e\u0440\u043e\u0434 \u0441\u0442\u0440\u0430\u043d\u044b.\n");
    const QString german = QString::fromUtf8(
        "Die Gr\u00f6\u00dfe der \u00c4pfel \u00fcbertrifft alle Erwartungen, sch\u00f6ne Gr\u00fc\u00dfe aus M\u00fcnchen und K\u00f6ln.\r"
        "\u00dcber die Br\u00fccke gehen wir t\u00e4glich, w\u00e4hrend die V\u00f6gel fr\u00f6hlich singen.\r\n");
    const auto inSet = [](const QString& text, const char* charset) {
        return arrayOf(TextCodec::find(charset)->encode(unitsOf(text)));
    };
    QTest::newRow("Windows-1251") << inSet(russian, "WINDOWS-1251") << "WINDOWS-1251";
    QTest::newRow("Windows-1252") << inSet(german, "WINDOWS-1252") << "WINDOWS-1252";
    QTest::newRow("UTF-8") << russian.toUtf8() << "UTF-8";
}

// A text of more than 8 MB whose set is not chosen: the set comes from the sample as before,
// and the text is read span by span on many threads into the bytes one thread reads, its lone
// breaks made CR LF where the spans cut them too.
void tst_EffectsText::aGuessedTextIsReadOnEveryCore()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, charset);
    QByteArray bytes;
    while (bytes.size() < 12 * 1024 * 1024)
        bytes += QByteArray(3001, 'x') + "\n" + lines + "\r";
    const QTemporaryDir folder;
    const QString path = folder.filePath("large.fxp");
    writeFile(path, bytes);

    std::mutex lock;
    std::set<std::thread::id> readers;
    const auto noteReader = [&](Offset, Offset) {
        const std::lock_guard<std::mutex> held(lock);
        readers.insert(std::this_thread::get_id());
    };
    EffectsText read = readEffectsText(path.toStdString(), std::nullopt, nullptr, noteReader, Parallelism {4, 256 * 1024});
    QCOMPARE(QString::fromStdString(read.codec.charsetName()), charset);
    QVERIFY(read.lookalike.empty());
    QVERIFY2(readers.size() > 1, "read on one thread");

    TextBuffer text;
    text.takeLoaded(readEffectsFile(path.toStdString(), nullptr, {}, Parallelism::single()));
    QVERIFY(text.holds(read.loaded));
    QVERIFY(text.text() == normaliseLineBreaksReference(bytesOf(bytes)));

    std::atomic<bool> cancelled = true;
    QVERIFY_THROWS_EXCEPTION(EAbort, readEffectsText(path.toStdString(), std::nullopt, &cancelled));
}

void tst_EffectsText::aUnicodeTextIsReadOnEveryCoreWhereverItsSpansCut_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("chosen");

    // Every kind of break, CR and LF beside surrogates, pairs, lone halves of both kinds, two
    // highs before a low, and a high at the very end.
    const std::vector<std::uint32_t> utf16 = {0xFEFF, 'a', '\r', '\n', 'b', '\r', '\r', '\n', '\n', '\r', 0xD83D, 0xDE00,
                                              0xD83D, 'c', 0xDE00, 0xD800, 0xD83D, 0xDE00, '\r', 0xDBFF, '\n', 0xDFFF,
                                              0x20AC, '\n', 0xDC00, 0xD83D};
    // Surrogate values, which are no pair in UTF-32, and values past U+10FFFF.
    const std::vector<std::uint32_t> utf32 = {0xFEFF, 'a', '\r', '\n', 'b', '\r', '\r', '\n', '\n', '\r', 0x1F600, 0xD83D,
                                              0xDE00, '\r', 0x110000, '\n', 0xFFFFFFFF, 0x20AC, '\r'};
    for (const UnicodeForm form : {UnicodeForm::Utf16LE, UnicodeForm::Utf16BE, UnicodeForm::Utf32LE, UnicodeForm::Utf32BE}) {
        const QString name = QString::fromLatin1(unicodeFormName(form));
        const bool isUtf16 = UnicodeDecoder::unitSize(form) == 2;
        const QByteArray marked = unitsIn(form, isUtf16 ? utf16 : utf32);
        QTest::addRow("%s, its mark", qPrintable(name)) << name << marked << false;
        // Chosen for a file without a mark, whose length is no whole number of units.
        QTest::addRow("%s chosen, odd bytes at its end", qPrintable(name))
            << name << marked.mid(qsizetype(UnicodeDecoder::unitSize(form))) + (isUtf16 ? "\r" : "\n\0\0") << true;
    }
}

// Spans of every length, each cut falling on each place in its turn (inside a unit, between
// the halves of a pair, between CR and LF, after the mark), give on one thread and on several
// what one decoder gives of the whole file.
void tst_EffectsText::aUnicodeTextIsReadOnEveryCoreWhereverItsSpansCut()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, file);
    QFETCH(bool, chosen);
    const QTemporaryDir folder;
    const QString path = folder.filePath("unicode.fxp");
    writeFile(path, file);
    // The mark of a file that has one is left out of its text.
    const UnicodeForm unicodeForm = *unicodeFormNamed(form.toStdString());
    const std::string expected =
        decodedWhole(unicodeForm, chosen ? file : file.mid(qsizetype(UnicodeDecoder::unitSize(unicodeForm))));
    const std::optional<TextCodec> codec = chosen ? std::optional<TextCodec>(TextCodec(form.toStdString())) : std::nullopt;
    for (std::uint64_t spanSize = 1; spanSize <= std::uint64_t(file.size()); ++spanSize) {
        for (const unsigned threads : {1u, 4u}) {
            EffectsText read = readEffectsText(path.toStdString(), codec, nullptr, {}, Parallelism {threads, spanSize});
            QCOMPARE(QString::fromStdString(read.codec.charsetName()), form);
            TextBuffer text;
            text.takeLoaded(std::move(read.loaded));
            if (!holdsTheText(text, expected))
                QFAIL(qPrintable(QStringLiteral("spans of %1 bytes on %2 threads: %3")
                                     .arg(spanSize)
                                     .arg(threads)
                                     .arg(QString::fromLatin1(arrayOf(text.text()).toHex(' ')))));
        }
    }
}

// A text of some megabytes is read by several threads at once, its progress told to the
// end, and a cancel stops it.
void tst_EffectsText::aLargeUnicodeTextIsReadOnEveryCore()
{
    std::vector<std::uint32_t> units = {0xFEFF};
    while (units.size() < 2 * 1024 * 1024) {
        for (const std::uint32_t unit : {std::uint32_t('x'), 0xD83Du, 0xDE00u, std::uint32_t('\r'), 0x20ACu, std::uint32_t('\n'),
                                         std::uint32_t('\n'), 0xDC00u, std::uint32_t('\r')})
            units.push_back(unit);
        units.insert(units.end(), units.size() % 1999, 'y');
    }
    const QByteArray file = unitsIn(UnicodeForm::Utf16BE, units);
    const QTemporaryDir folder;
    const QString path = folder.filePath("large.fxp");
    writeFile(path, file);

    std::mutex lock;
    std::set<std::thread::id> readers;
    Offset lastDone = 0;
    std::set<Offset> totals;
    const auto noteReader = [&](Offset done, Offset total) {
        const std::lock_guard<std::mutex> held(lock);
        readers.insert(std::this_thread::get_id());
        lastDone = std::max(lastDone, done);
        totals.insert(total);
    };
    EffectsText read = readEffectsText(path.toStdString(), std::nullopt, nullptr, noteReader, Parallelism {4, 64 * 1024});
    QCOMPARE(read.codec.charsetName(), std::string("UTF-16BE"));
    QVERIFY2(readers.size() > 1, "read on one thread");
    // The text's bytes, after the file's mark.
    QCOMPARE(lastDone, Offset(file.size() - 2));
    QCOMPARE(totals, std::set<Offset> {Offset(file.size() - 2)});
    TextBuffer text;
    text.takeLoaded(std::move(read.loaded));
    QVERIFY(holdsTheText(text, decodedWhole(UnicodeForm::Utf16BE, file.mid(2))));

    std::atomic<bool> cancelled = true;
    QVERIFY_THROWS_EXCEPTION(EAbort, readEffectsText(path.toStdString(), std::nullopt, &cancelled));
}

void tst_EffectsText::unicodeTextIsWrittenWholeWhereverItsPiecesCut_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("file");

    // A character of three bytes, CR LF, a lone surrogate's escape, a pair, an odd last byte.
    const QByteArray held("a\xe2\x82\xac\r\n\xed\xa0\xbd\xf0\x9f\x98\x80\xe0\x81\xa2");
    QTest::newRow("UTF-16LE") << "UTF-16LE" << held << QByteArray("a\0\xac\x20\r\0\n\0\x3d\xd8\x3d\xd8\x00\xde" "b", 15);
    // The longest escape, a value past U+10FFFF of seven bytes.
    QTest::newRow("UTF-32BE") << "UTF-32BE" << held + QByteArray("\xfe\x83\xbf\xbf\xbf\xbf\xbf")
                              << QByteArray("\0\0\0a\0\0\x20\xac\0\0\0\r\0\0\0\n\0\0\xd8\x3d\0\x01\xf6\x00" "b"
                                            "\xff\xff\xff\xff", 29);
}

// A text whose every byte is a piece of its own is cut inside each character, each escape and
// the CR LF pair: the file holds what the whole text encodes to.
void tst_EffectsText::unicodeTextIsWrittenWholeWhereverItsPiecesCut()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, file);
    TextBuffer text;
    for (qsizetype at = held.size(); at-- > 0;)
        text.insert(0, std::string_view(held.constData() + at, 1));
    std::size_t pieces = 0;
    text.forEachPiece(0, text.size(), [&](std::string_view) { return ++pieces, true; });
    QCOMPARE(pieces, std::size_t(held.size()));
    QCOMPARE(arrayOf(text.text()), held);

    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    writeEffectsText(path.toStdString(), text, *TextCodec::find(form.toStdString()));
    QCOMPARE(contentsOf(path), file);
}

// A loaded text of some megabytes is one piece, encoded a part at a time; the parts end inside
// characters of three bytes, as an edit in its middle does.
void tst_EffectsText::largeUnicodeTextIsWrittenWhole()
{
    std::string held;
    for (int i = 0; i < 1000000; ++i)
        held += i % 1000 == 999 ? "\r\n" : "\xe2\x82\xac";
    TextBuffer text;
    text.takeLoaded(TextBuffer::fromBytes(held));
    text.insert(1500001, "x");
    held.insert(held.begin() + 1500001, 'x');
    QTemporaryDir dir;
    const QString path = dir.filePath("effects.fxp");
    for (const char* form : {"UTF-16BE", "UTF-32LE"}) {
        writeEffectsText(path.toStdString(), text, *TextCodec::find(form));
        QCOMPARE(contentsOf(path), arrayOf(encodeUnicodeForm(*unicodeFormNamed(form), held)));
    }
}

QTEST_GUILESS_MAIN(tst_EffectsText)
#include "tst_effectstext.moc"
