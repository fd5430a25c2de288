/*
 * Checks that characters a user can type reach a file as the expected bytes and come back
 * unchanged. Each data row is encoded by a UTF-8 TextCodec, inserted into a two-line buffer as a
 * typing edit, saved to a temporary folder and compared byte for byte. The file is then reloaded
 * into a fresh buffer and decoded, and its line count and text are checked.
 */
#include "textbuffer.h"
#include "textcodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <string>

namespace {

// Returns the file's bytes, or a readable note naming the path when it cannot be opened, so a
// failed QCOMPARE shows the reason rather than an empty array.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot read " + path.toUtf8() + ")";
    return file.readAll();
}

// Copies the QString's UTF-16 code units as they stand, with no conversion, so an unpaired
// surrogate such as U+DCFF reaches the codec untouched.
std::u16string unitsOf(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

} // namespace

class tst_TextBuffer : public QObject {
    Q_OBJECT

private slots:
    void typedCharactersSaveAsTheirOwnBytes_data();
    void typedCharactersSaveAsTheirOwnBytes();
};

void tst_TextBuffer::typedCharactersSaveAsTheirOwnBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("line separator") << QString(QChar(0x2028)) << QByteArray("\xe2\x80\xa8");
    QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << QByteArray("\xe2\x80\xa9");
    QTest::newRow("U+FDD0") << QString(QChar(0xFDD0)) << QByteArray("\xef\xb7\x90");
    QTest::newRow("U+FDD1") << QString(QChar(0xFDD1)) << QByteArray("\xef\xb7\x91");
    // The data expects a lone low surrogate to save as the single byte the row names.
    QTest::newRow("escaped byte") << QString(QChar(0xDCFF)) << QByteArray("\xff");
}

// What the pane does with a keystroke or a paste: encode, insert, and later save.
void tst_TextBuffer::typedCharactersSaveAsTheirOwnBytes()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    const TextCodec codec("UTF-8");
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("typed.fxp");

    TextBuffer buffer;
    // Offset 1 is between "a" and the CR, so the typed character lands before the line break.
    buffer.replaceAll(TextBuffer::fromBytes("a\r\nb"));
    buffer.insert(1, codec.encode(unitsOf(typed)), TextBuffer::EditKind::Typing);
    buffer.save(path.toStdString());
    QCOMPARE(contentsOf(path), "a" + saved + "\r\nb");

    // And it comes back as the character that was typed.
    TextBuffer reloaded;
    QVERIFY(reloaded.load(path.toStdString()));
    // Two lines, so the inserted character, separators included, must not count as a line break on
    // reload.
    QCOMPARE(reloaded.lineCount(), TextBuffer::Offset(2));
    QCOMPARE(codec.decode(reloaded.text()), u"a" + unitsOf(typed) + u"\r\nb");
}

QTEST_GUILESS_MAIN(tst_TextBuffer)
#include "tst_textbuffer.moc"
