#include "core/unicodeform.h"

#include <QByteArray>
#include <QTest>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string_view view(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }
QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

// The units as `form` writes them.
QByteArray unitsIn(UnicodeForm form, std::u32string_view units)
{
    const std::size_t size = UnicodeDecoder::unitSize(form);
    const bool little = form == UnicodeForm::Utf16LE || form == UnicodeForm::Utf32LE;
    QByteArray file;
    for (const char32_t unit : units) {
        for (std::size_t i = 0; i < size; ++i)
            file += char((std::uint32_t(unit) >> (8 * (little ? i : size - 1 - i))) & 0xFF);
    }
    return file;
}

// The file decoded in parts of `partSize` bytes.
QByteArray decoded(UnicodeForm form, const QByteArray& file, qsizetype partSize)
{
    UnicodeDecoder decoder(form);
    std::string held;
    for (qsizetype at = 0; at < file.size(); at += partSize)
        decoder.decode(view(file.mid(at, partSize)), held);
    decoder.finish(held);
    return bytes(held);
}

// The file cut into spans of `spanSize` bytes, a whole number of units, each decoded apart by a
// decoder told of the units beside it, as a load on many cores decodes it.
QByteArray decodedInSpans(UnicodeForm form, const QByteArray& file, qsizetype spanSize)
{
    const auto unit = qsizetype(UnicodeDecoder::unitSize(form));
    std::string held;
    for (qsizetype at = 0; at == 0 || at < file.size(); at += spanSize) {
        UnicodeDecoder decoder(form);
        if (at > 0)
            decoder.startAfter(view(file.mid(at - unit, unit)));
        decoder.decode(view(file.mid(at, spanSize)), held);
        if (at + spanSize < file.size())
            decoder.finishBefore(view(file.mid(at + spanSize, unit)), held);
        else
            decoder.finish(held);
    }
    return bytes(held);
}

// The held text encoded in three parts, cut at `first` and `second`: a part may be empty, and a
// cut may fall inside a character, an escape or an odd byte's form.
QByteArray encodedCut(UnicodeForm form, const QByteArray& held, qsizetype first, qsizetype second)
{
    UnicodeEncoder encoder(form);
    std::string file;
    encoder.encode(view(held.first(first)), file);
    encoder.encode(view(held.mid(first, second - first)), file);
    encoder.encode(view(held.mid(second)), file);
    encoder.finish(file);
    return bytes(file);
}

// Every way of cutting the held text into three parts encodes as the whole does.
void compareEncodedInParts(UnicodeForm form, const QByteArray& held, const QByteArray& file)
{
    QCOMPARE(bytes(encodeUnicodeForm(form, view(held))), file);
    for (qsizetype first = 0; first <= held.size(); ++first) {
        for (qsizetype second = first; second <= held.size(); ++second) {
            const QByteArray parts = encodedCut(form, held, first, second);
            if (parts != file)
                QFAIL(qPrintable(QStringLiteral("cut at %1 and %2: %3").arg(first).arg(second).arg(QString::fromLatin1(parts.toHex(' ')))));
        }
    }
}

}

class tst_UnicodeForm : public QObject {
    Q_OBJECT

private slots:
    void readsAndWritesBack_data();
    void readsAndWritesBack();
    void writesWhatNoFileGave_data();
    void writesWhatNoFileGave();
    void findsTheMark_data();
    void findsTheMark();
};

void tst_UnicodeForm::readsAndWritesBack_data()
{
    QTest::addColumn<UnicodeForm>("form");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("held");

    const UnicodeForm le16 = UnicodeForm::Utf16LE;
    const UnicodeForm be16 = UnicodeForm::Utf16BE;
    const UnicodeForm le32 = UnicodeForm::Utf32LE;
    const UnicodeForm be32 = UnicodeForm::Utf32BE;
    QTest::newRow("UTF-16LE with its mark and CR LF")
        << le16 << QByteArray("\xff\xfe" "a\0\r\0\n\0\xfc\0\xac\x20", 12) << QByteArray("\xef\xbb\xbf" "a\r\n\xc3\xbc\xe2\x82\xac");
    QTest::newRow("UTF-16BE pair") << be16 << QByteArray("\xd8\x3d\xde\x00", 4) << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("UTF-16LE lone high surrogate") << le16 << QByteArray("\x3d\xd8" "a\0", 4) << QByteArray("\xed\xa0\xbd" "a");
    QTest::newRow("UTF-16LE high surrogate at the end") << le16 << QByteArray("a\0\x3d\xd8", 4) << QByteArray("a\xed\xa0\xbd");
    QTest::newRow("UTF-16LE lone low surrogate") << le16 << QByteArray("\x80\xdc", 2) << QByteArray("\xed\xb2\x80");
    QTest::newRow("UTF-16LE two high surrogates") << le16 << QByteArray("\x00\xd8\x3d\xd8\x00\xde", 6)
                                                  << QByteArray("\xed\xa0\x80\xf0\x9f\x98\x80");
    QTest::newRow("UTF-16LE odd last byte") << le16 << QByteArray("a\0b", 3) << QByteArray("a\xe0\x81\xa2");
    QTest::newRow("UTF-16BE odd high byte") << be16 << QByteArray("\0a\xff", 3) << QByteArray("a\xe0\x83\xbf");
    QTest::newRow("UTF-16LE zero") << le16 << QByteArray("\0\0", 2) << QByteArray("\0", 1);
    QTest::newRow("UTF-32LE with its mark")
        << le32 << QByteArray("\xff\xfe\0\0" "a\0\0\0\x00\xf6\x01\x00", 12) << QByteArray("\xef\xbb\xbf" "a\xf0\x9f\x98\x80");
    QTest::newRow("UTF-32BE surrogate values, not a pair")
        << be32 << QByteArray("\0\0\xd8\x3d\0\0\xde\x00", 8) << QByteArray("\xed\xa0\xbd\xed\xb8\x80");
    QTest::newRow("UTF-32LE just past U+10FFFF") << le32 << QByteArray("\0\0\x11\0", 4) << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("UTF-32LE past 21 bits") << le32 << QByteArray("\0\0\0\x01", 4) << QByteArray("\xf9\x80\x80\x80\x80");
    QTest::newRow("UTF-32BE the highest value") << be32 << QByteArray("\xff\xff\xff\xff", 4)
                                                << QByteArray("\xfe\x83\xbf\xbf\xbf\xbf\xbf");
    QTest::newRow("UTF-32LE three odd bytes") << le32 << QByteArray("a\0\0\0" "b\0c", 7)
                                              << QByteArray("a\xe0\x81\xa2\xe0\x80\x80\xe0\x81\xa3");
    QTest::newRow("empty") << le16 << QByteArray() << QByteArray();
    // Runs of ASCII long enough to be taken eight bytes at a time, broken by a lone high
    // surrogate, a pair and a letter of two bytes.
    const std::u32string utf16Runs = U"abcdefgh\xD83Dijklmnop\xD83D\xDE00qrst\xFCuvwxyzABCDEFGH";
    const QByteArray utf16Held("abcdefgh\xed\xa0\xbdijklmnop\xf0\x9f\x98\x80qrst\xc3\xbcuvwxyzABCDEFGH");
    QTest::newRow("UTF-16LE ASCII runs") << le16 << unitsIn(le16, utf16Runs) << utf16Held;
    QTest::newRow("UTF-16BE ASCII runs") << be16 << unitsIn(be16, utf16Runs) << utf16Held;
    const std::u32string utf32Runs = U"abcd\x1F600" U"efgh\x80ijklmnop\xD800qr";
    const QByteArray utf32Held("abcd\xf0\x9f\x98\x80" "efgh\xc2\x80ijklmnop\xed\xa0\x80qr");
    QTest::newRow("UTF-32LE ASCII runs") << le32 << unitsIn(le32, utf32Runs) << utf32Held;
    QTest::newRow("UTF-32BE ASCII runs") << be32 << unitsIn(be32, utf32Runs) << utf32Held;
}

// Whatever the file holds comes back byte for byte, in parts of any length.
void tst_UnicodeForm::readsAndWritesBack()
{
    QFETCH(UnicodeForm, form);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, held);
    for (const qsizetype part : {qsizetype(1), qsizetype(3), qsizetype(4096)})
        QCOMPARE(decoded(form, file, part), held);
    // Cut between any two units, a pair and a surrogate beside a cut among them.
    const auto unit = qsizetype(UnicodeDecoder::unitSize(form));
    for (qsizetype span = unit; span <= file.size(); span += unit)
        QCOMPARE(decodedInSpans(form, file, span), held);
    compareEncodedInParts(form, held, file);
}

void tst_UnicodeForm::writesWhatNoFileGave_data()
{
    QTest::addColumn<UnicodeForm>("form");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("file");

    // A byte of a text in another set, pasted: the surrogate that stands for it in Python's way.
    QTest::newRow("UTF-16LE a byte that is no UTF-8") << UnicodeForm::Utf16LE << QByteArray("a\xfc") << QByteArray("a\0\xfc\xdc", 4);
    QTest::newRow("UTF-32BE a byte that is no UTF-8") << UnicodeForm::Utf32BE << QByteArray("\x80") << QByteArray("\0\0\xdc\x80", 4);
    // Part of a surrogate's escape, its first byte deleted.
    QTest::newRow("UTF-16LE a cut escape") << UnicodeForm::Utf16LE << QByteArray("\xa0\xbd") << QByteArray("\xa0\xdc\xbd\xdc", 4);
    // UTF-16 has no unit past U+10FFFF: each byte of its escape stands alone.
    QTest::newRow("UTF-16BE a value past U+10FFFF") << UnicodeForm::Utf16BE << QByteArray("\xf4\x90\x80\x80")
                                                    << QByteArray("\xdc\xf4\xdc\x90\xdc\x80\xdc\x80", 8);
    // An odd byte the user typed after: the byte where it stands.
    QTest::newRow("UTF-16LE an odd byte inside") << UnicodeForm::Utf16LE << QByteArray("\xe0\x81\xa2" "c") << QByteArray("b" "c\0", 3);
}

void tst_UnicodeForm::writesWhatNoFileGave()
{
    QFETCH(UnicodeForm, form);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, file);
    compareEncodedInParts(form, held, file);
}

void tst_UnicodeForm::findsTheMark_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("form");   // empty: none

    QTest::newRow("UTF-16LE") << QByteArray("\xff\xfe" "a\0", 4) << "UTF-16LE";
    QTest::newRow("UTF-16BE") << QByteArray("\xfe\xff\0a", 4) << "UTF-16BE";
    QTest::newRow("UTF-32LE before UTF-16LE") << QByteArray("\xff\xfe\0\0", 4) << "UTF-32LE";
    QTest::newRow("UTF-32BE") << QByteArray("\0\0\xfe\xff", 4) << "UTF-32BE";
    QTest::newRow("UTF-8's mark is none of these") << QByteArray("\xef\xbb\xbf") << "";
    QTest::newRow("a lone FF") << QByteArray("\xff") << "";
    QTest::newRow("text") << QByteArray("ab") << "";
}

void tst_UnicodeForm::findsTheMark()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, form);
    const std::optional<UnicodeForm> found = markedForm(view(head));
    QCOMPARE(found ? QString::fromUtf8(unicodeFormName(*found).data()) : QString(), form);
    if (found)
        QCOMPARE(unicodeFormNamed(form.toLower().toStdString()), found);
}

QTEST_GUILESS_MAIN(tst_UnicodeForm)
#include "tst_unicodeform.moc"
