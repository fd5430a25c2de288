/*
 * Checks normaliseLineBreaks against normaliseLineBreaksReference. Both turn every lone CR, lone
 * LF and CR LF into CR LF, and the rows below expect every other byte, zero and high bytes
 * included, to be copied unchanged. Fixed rows pin the exact output. Then breaks placed at every
 * offset, random text and a view shorter than its buffer require the fast path to give the
 * reference's bytes.
 */
#include "core/linebreaks.h"

#include <QByteArray>
#include <QTest>

#include <random>

namespace {

// Bridges QByteArray to the string_view the fast path takes and the string it returns.
QByteArray fast(const QByteArray& text)
{
    const std::string result = normaliseLineBreaks(std::string_view(text.constData(), std::size_t(text.size())));
    return QByteArray(result.data(), qsizetype(result.size()));
}

QByteArray reference(const QByteArray& text)
{
    const std::string result = normaliseLineBreaksReference(std::string_view(text.constData(), std::size_t(text.size())));
    return QByteArray(result.data(), qsizetype(result.size()));
}

} // namespace

class tst_LineBreaks : public QObject {
    Q_OBJECT

private slots:
    void normalises_data();
    void normalises();
    void agreesAtEveryPosition_data();
    void agreesAtEveryPosition();
    void agreesOnRandomText();
    void readsNoFurtherThanTheLength();
};

void tst_LineBreaks::normalises_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no break") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("LF lines") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF between") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("CR LF without final break") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
    // LF then CR is no pair: each becomes its own CR LF.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    // Only a CR directly followed by LF pairs, so the first CR here is lone.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("LF CR LF") << QByteArray("a\n\r\nb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("CR at the very end") << QByteArray("a\r") << QByteArray("a\r\n");
    QTest::newRow("only CR") << QByteArray("\r") << QByteArray("\r\n");
    QTest::newRow("only LF") << QByteArray("\n") << QByteArray("\r\n");
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("CR CR") << QByteArray("\r\r") << QByteArray("\r\n\r\n");
    QTest::newRow("LF LF") << QByteArray("\n\n") << QByteArray("\r\n\r\n");
    QTest::newRow("leading break") << QByteArray("\nabc") << QByteArray("\r\nabc");
    // The explicit lengths keep the embedded zero bytes, where a plain C string would end.
    QTest::newRow("zero bytes copied")
        << QByteArray("a\0\nb\0\r\0", 7) << QByteArray("a\0\r\nb\0\r\n\0", 9);
    // The zero byte keeps CR and LF apart, so each is a separate break.
    QTest::newRow("zero byte between CR and LF")
        << QByteArray("\r\0\n", 3) << QByteArray("\r\n\0\r\n", 5);
    QTest::newRow("high bytes copied")
        << QByteArray("\xff\x0d\x8d\x0a\xca", 5) << QByteArray("\xff\r\n\x8d\r\n\xca", 7);
}

// Every case against the bytes it must give, and the fast path against the reference.
void tst_LineBreaks::normalises()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(reference(input), expected);
    QCOMPARE(fast(input), expected);
    // Normalised text is a fixed point: a second pass changes nothing.
    QCOMPARE(fast(expected), expected);
}

void tst_LineBreaks::agreesAtEveryPosition_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("CR") << QByteArray("\r");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF CR") << QByteArray("\n\r");
}

// A break at every offset of a text longer than any block a fast scan takes at once, so that
// block edges and the text's end meet every kind of break.
void tst_LineBreaks::agreesAtEveryPosition()
{
    QFETCH(QByteArray, pattern);
    // Every length from 1 to 140, with the pattern at every offset where it fits; LF CR in length
    // 4 at offset 1 gives x, LF, CR, x.
    for (int length = 1; length <= 140; ++length) {
        for (int at = 0; at + pattern.size() <= length; ++at) {
            QByteArray text(length, 'x');
            text.replace(at, pattern.size(), pattern);
            QCOMPARE(fast(text), reference(text));
            QByteArray repeated = text;
            // Each x becomes the pattern's first byte, so the same case turns into LF, LF, CR, LF.
            repeated.replace('x', pattern.at(0));   // runs of breaks
            QCOMPARE(fast(repeated), reference(repeated));
        }
    }
}

// Text drawn mostly from the bytes that matter, in lengths around the scan's block sizes.
void tst_LineBreaks::agreesOnRandomText()
{
    // The fixed seed makes every run draw the same 3000 texts.
    std::mt19937 random(20240611);
    const char alphabet[] = {'\r', '\n', 'a', '\0', '\xff'};
    for (int round = 0; round < 3000; ++round) {
        // Lengths are 0 to 299, with bytes drawn evenly from CR, LF, a, zero and 0xff.
        QByteArray text(int(random() % 300), '\0');
        for (char& byte : text)
            byte = alphabet[random() % sizeof alphabet];
        QCOMPARE(fast(text), reference(text));
    }
}

// The text is a view into a bigger buffer: a CR at its end must not pair with the LF after it.
void tst_LineBreaks::readsNoFurtherThanTheLength()
{
    const char buffer[] = "ab\r\ncd\r\n";
    // The three-byte view ends on the CR; the LF after it in the buffer lies outside the view.
    const std::string_view text(buffer, 3);
    // Both paths must give exactly the four bytes a, b, CR, LF for the three-byte view.
    QCOMPARE(QByteArray::fromStdString(normaliseLineBreaks(text)), QByteArray("ab\r\n"));
    QCOMPARE(QByteArray::fromStdString(normaliseLineBreaksReference(text)), QByteArray("ab\r\n"));
}

// Runs the slots under a QCoreApplication with no GUI; the moc include supplies the Q_OBJECT code.
QTEST_GUILESS_MAIN(tst_LineBreaks)
#include "tst_linebreaks.moc"
