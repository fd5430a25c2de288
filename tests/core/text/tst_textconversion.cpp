#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "core/textconversion.h"

#include <QByteArray>
#include <QTest>

#include <string>
#include <variant>

namespace {

using Offset = TextBuffer::Offset;

// `text` in pieces of `pieceSize` bytes, so that characters straddle them.
void fill(TextBuffer& buffer, const std::string& text, std::size_t pieceSize)
{
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
        buffer.insert(at, std::string_view(text).substr(at, pieceSize));
}

// Three megabytes of UTF-8: letters of two and three bytes, and a stray byte, which is no
// character in UTF-8 nor in Windows-1252 and stays that byte.
std::string longUtf8(std::size_t& letters)
{
    std::string text;
    letters = 0;
    while (text.size() < 3 * 1024 * 1024) {
        text += "a\xc3\xa9\xe2\x82\xac\x81";
        ++letters;
    }
    return text;
}

} // namespace

class tst_TextConversion : public QObject {
    Q_OBJECT

private slots:
    void writesEveryCharacterInTheOtherSet_data();
    void writesEveryCharacterInTheOtherSet();
    void namesTheFirstCharacterTheSetLacks();
    void namesTheFirstByteOfOneByteSetTheOtherLacks();
};

void tst_TextConversion::writesEveryCharacterInTheOtherSet_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("spanSize");
    QTest::newRow("one piece") << (1 << 30) << (4 << 20);
    QTest::newRow("pieces of 7 bytes") << 7 << (4 << 20);
    QTest::newRow("pieces of a stretch and one") << (1 << 20) + 1 << (4 << 20);
    QTest::newRow("one piece, spans cut inside characters") << (1 << 30) << 4093;
    QTest::newRow("pieces of 7 bytes, spans of 1000") << 7 << 1000;
    QTest::newRow("spans of a stretch and one") << 4093 << 64 * 1024 + 1;
}

// Over stretches, pieces and spans cut anywhere, on one thread and on many, UTF-8 into
// Windows-1252 and back gives the text again, each offset asked for lands on its character, and
// each conversion is one undo step that gives back the text as it was.
void tst_TextConversion::writesEveryCharacterInTheOtherSet()
{
    QFETCH(int, pieceSize);
    QFETCH(int, spanSize);
    std::size_t letters = 0;
    const std::string text = longUtf8(letters);
    const TextCodec utf8("UTF-8");
    const TextCodec windows1252("WINDOWS-1252");
    // The start of the 1000th group, the euro sign in the last, and the end of the text.
    const Offset asked[] = {7 * 1000, text.size() - 4, text.size()};
    TextBuffer buffer;
    fill(buffer, text, std::size_t(pieceSize));
    TextBuffer back;
    for (const unsigned threads : {1u, 3u}) {
        const Parallelism parallelism {threads, std::uint64_t(spanSize)};
        auto result = convertedText(buffer, utf8, windows1252, {asked[0], asked[1], asked[2]}, parallelism);
        QVERIFY(std::holds_alternative<ConvertedText>(result));
        ConvertedText& converted = std::get<ConvertedText>(result);
        QCOMPARE(converted.size(), 4 * letters);
        QCOMPARE(converted.positions(), (std::vector<Offset>{4 * 1000, 4 * letters - 2, 4 * letters}));
        QCOMPARE(buffer.size(), Offset(text.size()));
        converted.commit();
        const std::string written = buffer.text();
        QCOMPARE(written.size(), 4 * letters);
        QCOMPARE(QByteArray::fromStdString(written.substr(0, 8)), QByteArray("a\xe9\x80\x81" "a\xe9\x80\x81"));

        if (back.empty())
            fill(back, written, std::size_t(pieceSize));
        auto again = convertedText(back, windows1252, utf8, {4 * 1000, 4 * letters - 2, 4 * letters}, parallelism);
        QVERIFY(std::holds_alternative<ConvertedText>(again));
        QCOMPARE(std::get<ConvertedText>(again).positions(), (std::vector<Offset>{asked[0], asked[1], asked[2]}));
        std::get<ConvertedText>(again).commit();
        QVERIFY(back.text() == text);
        QVERIFY(back.undo());

        QVERIFY(buffer.undo());
        QVERIFY(buffer.text() == text);
        QVERIFY(buffer.redo());
        QVERIFY(buffer.text() == written);
        QVERIFY(buffer.undo());
    }
}

void tst_TextConversion::namesTheFirstCharacterTheSetLacks()
{
    std::size_t letters = 0;
    std::string text = longUtf8(letters);
    const Offset at = text.size();
    text += "\xd0\x96 \xe2\x84\xa2 \xd0\x96";
    TextBuffer buffer;
    fill(buffer, text, 4093);
    // Spans of many sizes, so that the first such character is found by the first span that
    // finds one, while spans after it find others.
    const std::uint64_t step = buffer.undoStepId();
    for (const std::uint64_t spanSize : {std::uint64_t(4) << 20, std::uint64_t(64) << 10, std::uint64_t(1000)}) {
        const auto result = convertedText(buffer, TextCodec("UTF-8"), TextCodec("WINDOWS-1252"), {}, {3, spanSize});
        QVERIFY(std::holds_alternative<UnheldCharacter>(result));
        QCOMPARE(std::get<UnheldCharacter>(result).character, char32_t(0x416));
        QCOMPARE(std::get<UnheldCharacter>(result).offset, at);
        QVERIFY(buffer.text() == text);
        QCOMPARE(buffer.undoStepId(), step);
    }
}

// From a set of one byte a character each byte is written by itself: the first one whose
// character the other set lacks is named where it stands, whichever span holds it.
void tst_TextConversion::namesTheFirstByteOfOneByteSetTheOtherLacks()
{
    std::string text(3 * 1024 * 1024, 'a');
    const Offset at = 2 * 1024 * 1024 + 7;
    text[at] = '\xfc';        // u with diaeresis in Windows-1252, not in ISO-8859-5
    text[at + 5000] = '\xe9';
    TextBuffer buffer;
    fill(buffer, text, 4093);
    for (const std::uint64_t spanSize : {std::uint64_t(4) << 20, std::uint64_t(1000)}) {
        const auto result = convertedText(buffer, TextCodec("WINDOWS-1252"), TextCodec("ISO-8859-5"), {}, {3, spanSize});
        QVERIFY(std::holds_alternative<UnheldCharacter>(result));
        QCOMPARE(std::get<UnheldCharacter>(result).character, char32_t(0xFC));
        QCOMPARE(std::get<UnheldCharacter>(result).offset, at);
    }
}

QTEST_GUILESS_MAIN(tst_TextConversion)
#include "tst_textconversion.moc"
