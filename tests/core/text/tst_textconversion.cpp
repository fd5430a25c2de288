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
};

void tst_TextConversion::writesEveryCharacterInTheOtherSet_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("one piece") << (1 << 30);
    QTest::newRow("pieces of 7 bytes") << 7;
    QTest::newRow("pieces of a stretch and one") << (1 << 20) + 1;
}

// Over stretches and pieces cut anywhere, UTF-8 into Windows-1252 and back gives the text
// again, and each offset asked for lands on its character.
void tst_TextConversion::writesEveryCharacterInTheOtherSet()
{
    QFETCH(int, pieceSize);
    std::size_t letters = 0;
    const std::string text = longUtf8(letters);
    TextBuffer buffer;
    fill(buffer, text, std::size_t(pieceSize));
    const TextCodec utf8("UTF-8");
    const TextCodec windows1252("WINDOWS-1252");
    // The start of the 1000th group, and the euro sign in the last.
    const Offset asked[] = {7 * 1000, text.size() - 4};
    const auto result = convertedText(buffer, utf8, windows1252, {asked[0], asked[1]});
    QVERIFY(std::holds_alternative<ConvertedText>(result));
    const ConvertedText& converted = std::get<ConvertedText>(result);
    QCOMPARE(converted.bytes.size(), 4 * letters);
    QCOMPARE(QByteArray::fromStdString(converted.bytes.substr(0, 8)), QByteArray("a\xe9\x80\x81" "a\xe9\x80\x81"));
    QCOMPARE(converted.positions, (std::vector<Offset>{4 * 1000, 4 * letters - 2}));

    TextBuffer back;
    fill(back, converted.bytes, std::size_t(pieceSize));
    const auto again = convertedText(back, windows1252, utf8);
    QVERIFY(std::holds_alternative<ConvertedText>(again));
    QVERIFY(std::get<ConvertedText>(again).bytes == text);
}

void tst_TextConversion::namesTheFirstCharacterTheSetLacks()
{
    std::size_t letters = 0;
    std::string text = longUtf8(letters);
    const Offset at = text.size();
    text += "\xd0\x96 \xe2\x84\xa2 \xd0\x96";
    TextBuffer buffer;
    fill(buffer, text, 4093);
    const auto result = convertedText(buffer, TextCodec("UTF-8"), TextCodec("WINDOWS-1252"));
    QVERIFY(std::holds_alternative<UnheldCharacter>(result));
    QCOMPARE(std::get<UnheldCharacter>(result).character, char32_t(0x416));
    QCOMPARE(std::get<UnheldCharacter>(result).offset, at);
}

QTEST_GUILESS_MAIN(tst_TextConversion)
#include "tst_textconversion.moc"
