#include "core/unmarkedform.h"
#include "core/textcodec.h"

#include "paragraphs.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<UnicodeForm>)

namespace {

std::string_view view(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

QByteArray inForm(const QString& text, QStringConverter::Encoding form)
{
    QStringEncoder encoder(form);
    return encoder.encode(text);
}

QByteArray inSet(const QString& text, const char* charset)
{
    const std::string bytes = TextCodec::find(charset)->encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Lines of a paragraph with CR LF between them, as an editor would save them.
QString lines(const QString& language)
{
    QString text = paragraphOf(language);
    text.replace(QStringLiteral(". "), QStringLiteral(".\r\n"));
    text.replace(QString::fromUtf8("\u3002"), QString::fromUtf8("\u3002\r\n"));
    return text + QStringLiteral("\r\n");
}

} // namespace

// UTF-16 and UTF-32 without a byte-order mark, told from their bytes.
class tst_UnmarkedForm : public QObject {
    Q_OBJECT

private slots:
    void tellsTheForm_data();
    void tellsTheForm();
};

void tst_UnmarkedForm::tellsTheForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<UnicodeForm>>("form");      // unmarkedForm
    QTest::addColumn<std::optional<UnicodeForm>>("pattern");   // zeroBytePattern

    const std::optional<UnicodeForm> none;
    const std::optional<UnicodeForm> le16 = UnicodeForm::Utf16LE;
    const std::optional<UnicodeForm> be16 = UnicodeForm::Utf16BE;
    const std::optional<UnicodeForm> le32 = UnicodeForm::Utf32LE;
    const std::optional<UnicodeForm> be32 = UnicodeForm::Utf32BE;
    using Encoding = QStringConverter::Encoding;
    for (const char* language : {"de", "ru", "el", "he", "ja", "zh_TW", "ko", "th"}) {
        const QString text = lines(QString::fromLatin1(language));
        QTest::addRow("UTF-16LE %s", language) << inForm(text, Encoding::Utf16LE) << le16 << le16;
        QTest::addRow("UTF-16BE %s", language) << inForm(text, Encoding::Utf16BE) << be16 << be16;
        QTest::addRow("UTF-32LE %s", language) << inForm(text, Encoding::Utf32LE) << le32 << le32;
        QTest::addRow("UTF-32BE %s", language) << inForm(text, Encoding::Utf32BE) << be32 << be32;
        QTest::addRow("UTF-8 %s", language) << text.toUtf8() << none << none;
    }
    // A pair of surrogates, cut by the head's end after its first half.
    QTest::newRow("UTF-16LE, a pair") << QByteArray("a\0b\0\x34\xd8\x1e\xdd" "c\0\x34\xd8", 12) << le16 << le16;
    QTest::newRow("UTF-16LE, a cut unit") << QByteArray("a\0b\0c\0d\0e", 9) << le16 << le16;
    // Even-length 8-bit texts, whose byte pairs an old guess from letters took for UTF-16.
    for (const char* text : {"Bush hid the facts", "this app can break", "acre vai nem", "Gr\xfc\xdf" "e aus K\xf6ln!!"})
        QTest::addRow("8-bit \"%s\"", text) << QByteArray(text) << none << none;
    QTest::newRow("Windows-1251") << inSet(lines("ru"), "WINDOWS-1251") << none << none;
    QTest::newRow("Windows-1255") << inSet(lines("he"), "WINDOWS-1255") << none << none;
    // Too short to be sure, or broken: read byte for byte, but with the pattern of the form.
    QTest::newRow("UTF-16LE, two units") << QByteArray("h\0i\0", 4) << none << le16;
    QTest::newRow("UTF-16BE, a line break") << QByteArray("\0\r\0\n", 4) << none << be16;
    QTest::newRow("UTF-16LE, lone surrogates")
        << inForm(lines("de"), Encoding::Utf16LE) + QByteArray("\x00\xdc" "a\0\x3d\xd8" "b\0", 8) << none << le16;
    QTest::newRow("UTF-32LE, past U+10FFFF") << QByteArray("a\0\0\0b\0\0\0c\0\0\0d\0\0\0\0\0\x11\0", 20) << none << le32;
    // Zero bytes everywhere, or one among thousands of letters: no text in any form.
    QTest::newRow("zero bytes") << QByteArray(64, '\0') << none << none;
    QTest::newRow("one zero byte among a few") << QByteArray("a\0b\xff\xfe\r\n\xe2\x80\xa8 c", 13) << none << none;
    QTest::newRow("one zero byte") << inSet(lines("de"), "WINDOWS-1252") + QByteArray("x\0", 2) << none << none;
    QTest::newRow("empty") << QByteArray() << none << none;
}

void tst_UnmarkedForm::tellsTheForm()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<UnicodeForm>, form);
    QFETCH(std::optional<UnicodeForm>, pattern);
    const auto name = [](std::optional<UnicodeForm> found) {
        if (!found)
            return QStringLiteral("none");
        const std::string_view named = unicodeFormName(*found);
        return QString::fromLatin1(named.data(), qsizetype(named.size()));
    };
    QCOMPARE(name(unmarkedForm(view(bytes))), name(form));
    QCOMPARE(name(zeroBytePattern(view(bytes))), name(pattern));
}

QTEST_GUILESS_MAIN(tst_UnmarkedForm)
#include "tst_unmarkedform.moc"
