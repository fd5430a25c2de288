/*
 * Tests TextCodec, which turns bytes of a named character set into UTF-16 and back, along with the
 * tables of character sets and Windows code pages that sit beside it. Each slot ending in _data
 * fills rows that the slot of the same name reads through QFETCH, and QtTest runs that slot once
 * per row. Most checks go through the helpers below: decoded and encoded wrap the string_view and
 * u16string_view calls in Qt types, and roundTrip chains them, so the main property under test is
 * that any byte string survives decode then encode unchanged. The rows show that a byte the set
 * cannot read decodes to the unit 0xDC00 plus that byte (0xFF becomes U+DCFF) and encodes back to
 * that byte.
 */
#include "core/textcodec.h"
#include "core/charactersets.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

// A QString of exactly these UTF-16 units, lone surrogates included; it prints them as \uXXXX.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

QString decoded(const TextCodec& codec, const QByteArray& bytes)
{
    // The size comes from bytes.size() rather than a terminator, so embedded zero bytes are
    // decoded too; the char16_t units are then reinterpreted as QChar, both being 16-bit.
    const std::u16string text = codec.decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

QByteArray encoded(const TextCodec& codec, const QString& text)
{
    // utf16() with size() passes the exact units, so a lone surrogate reaches encode unchanged.
    const std::string bytes = codec.encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QByteArray roundTrip(const TextCodec& codec, const QByteArray& bytes)
{
    // Decode then encode; callers compare the result with the input, so a byte lost or altered in
    // either direction shows up.
    return encoded(codec, decoded(codec, bytes));
}

QByteArray everyByte()
{
    QByteArray bytes;
    // All 256 byte values in ascending order, 0x00 first.
    for (int byte = 0; byte < 256; ++byte)
        bytes.append(char(byte));
    return bytes;
}

QByteArray everyByteBackwards()
{
    QByteArray bytes = everyByte();
    // The same 256 bytes from 0xFF down to 0x00, so each byte is followed by a lower one rather
    // than the next higher.
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Restores the locale that a test switched away from.
class LocaleGuard {
public:
    // Passing nullptr only queries the locale; the name is copied into m_saved because a later
    // setlocale call may overwrite the returned string.
    LocaleGuard() : m_saved(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, m_saved.c_str()); }
    // Copying is deleted so that only one guard restores the saved locale.
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    std::string m_saved;
};

// The sets the round-trip tests loop over: UTF-8, three single-byte sets, ASCII under its iconv
// name, KOI8-R, and EUC-JP, which the decode rows show is read as UTF-8.
const char* const everyCharset[] = {
    "UTF-8", "ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "CP1252", "KOI8-R", "EUC-JP",
};

} // namespace

class tst_TextCodec : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void encodes_data();
    void encodes();
    void findsTheFirstCharacterTheSetCannotHold_data();
    void findsTheFirstCharacterTheSetCannotHold();
    void roundTrips_data();
    void roundTrips();
    void roundTripsEveryPairOfBytes_data();
    void roundTripsEveryPairOfBytes();
    void roundTripsRandomBytes_data();
    void roundTripsRandomBytes();
    void decodeWritesNoMoreUnitsThanBytes();
    void followsTheLocale();
    void everySetOfferedHoldsEveryByte_data();
    void everySetOfferedHoldsEveryByte();
    void findsSetsByTheirNames_data();
    void findsSetsByTheirNames();
    void windowsCodePageOfTheLanguage_data();
    void windowsCodePageOfTheLanguage();
};

void tst_TextCodec::decodes_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString utf8 = "UTF-8";
    // The explicit length 5 keeps the zero byte and what follows, since the char* constructor
    // would stop at the zero.
    QTest::newRow("UTF-8 ASCII and zero byte") << utf8 << QByteArray("a\0b\r\n", 5) << units({'a', 0, 'b', '\r', '\n'});
    QTest::newRow("UTF-8 two bytes") << utf8 << QByteArray("\xc3\xa9") << units({0x00E9});
    QTest::newRow("UTF-8 three bytes") << utf8 << QByteArray("\xe2\x82\xac") << units({0x20AC});
    // U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD83D and its low ten, 0x200,
    // give 0xDE00.
    QTest::newRow("UTF-8 four bytes") << utf8 << QByteArray("\xf0\x9f\x98\x80") << units({0xD83D, 0xDE00});
    QTest::newRow("UTF-8 highest code point") << utf8 << QByteArray("\xf4\x8f\xbf\xbf") << units({0xDBFF, 0xDFFF});
    // A continuation byte with no lead becomes its own escape, 0xDC80.
    QTest::newRow("UTF-8 lone continuation") << utf8 << QByteArray("a\x80") << units({'a', 0xDC80});
    // Each byte of an unfinished sequence is escaped on its own, so encoding returns both bytes.
    QTest::newRow("UTF-8 cut at the end") << utf8 << QByteArray("\xe2\x82") << units({0xDCE2, 0xDC82});
    // The escape covers only the lead byte; the z that broke the sequence is still decoded as a
    // letter.
    QTest::newRow("UTF-8 cut before ASCII") << utf8 << QByteArray("\xc3z") << units({0xDCC3, 'z'});
    // Overlong forms are refused byte by byte, so C0 AF never decodes as a slash.
    QTest::newRow("UTF-8 overlong two") << utf8 << QByteArray("\xc0\xaf") << units({0xDCC0, 0xDCAF});
    QTest::newRow("UTF-8 overlong three") << utf8 << QByteArray("\xe0\x80\xaf") << units({0xDCE0, 0xDC80, 0xDCAF});
    QTest::newRow("UTF-8 overlong four") << utf8 << QByteArray("\xf0\x8f\xbf\xbf") << units({0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF});
    // ED A0 80 would spell U+D800, so it is refused, and no real surrogate can come from the
    // bytes.
    QTest::newRow("UTF-8 encoded surrogate") << utf8 << QByteArray("\xed\xa0\x80") << units({0xDCED, 0xDCA0, 0xDC80});
    // Were it decoded, it would be an escape and come back as the one byte 0x80.
    QTest::newRow("UTF-8 encoded escape") << utf8 << QByteArray("\xed\xb2\x80") << units({0xDCED, 0xDCB2, 0xDC80});
    // F4 90 80 80 would spell 0x110000, one past the last code point.
    QTest::newRow("UTF-8 above U+10FFFF") << utf8 << QByteArray("\xf4\x90\x80\x80") << units({0xDCF4, 0xDC90, 0xDC80, 0xDC80});
    QTest::newRow("UTF-8 bytes never used") << utf8 << QByteArray("\xf5\xfe\xff") << units({0xDCF5, 0xDCFE, 0xDCFF});
    // Characters that other text engines take as breaks or marks are characters like any other.
    QTest::newRow("UTF-8 line separator") << utf8 << QByteArray("\xe2\x80\xa8") << units({0x2028});
    QTest::newRow("UTF-8 paragraph separator") << utf8 << QByteArray("\xe2\x80\xa9") << units({0x2029});
    QTest::newRow("UTF-8 U+FDD0") << utf8 << QByteArray("\xef\xb7\x90") << units({0xFDD0});
    QTest::newRow("UTF-8 U+FDD1") << utf8 << QByteArray("\xef\xb7\x91") << units({0xFDD1});
    // The literal is split because a hex escape swallows the hex digits after it, so writing \xff
    // directly before 0 would not end the escape.
    QTest::newRow("UTF-8 invalid byte ending an ASCII block")
        << utf8 << QByteArray("0123456789abcde\xff" "0123456789abcdef") << QString("0123456789abcde") + units({0xDCFF}) + "0123456789abcdef";
    // The two bytes of é sit at offsets 15 and 16, so the character straddles the first 16 bytes
    // and what follows.
    QTest::newRow("UTF-8 character across an ASCII block")
        << utf8 << QByteArray("0123456789abcde\xc3\xa9" "0123456789abcdef") << QString("0123456789abcde") + units({0xE9}) + "0123456789abcdef";

    // ISO-8859-1 maps each byte to the code point of the same value, 0x80 included.
    QTest::newRow("ISO-8859-1 high byte") << "ISO-8859-1" << QByteArray("\xe9\x80\xff") << units({0xE9, 0x80, 0xFF});
    QTest::newRow("ISO-8859-15 euro") << "ISO-8859-15" << QByteArray("\xa4") << units({0x20AC});
    // ASCII holds 0x7F but not 0xE9, which becomes the escape 0xDCE9.
    QTest::newRow("ASCII high byte") << "ANSI_X3.4-1968" << QByteArray("a\xe9\x7f") << units({'a', 0xDCE9, 0x7F});
    // 0x81 has no character in CP1252, so it is escaped like an invalid byte.
    QTest::newRow("CP1252 euro and a hole") << "CP1252" << QByteArray("\x80\x81") << units({0x20AC, 0xDC81});
    QTest::newRow("KOI8-R letter") << "KOI8-R" << QByteArray("\xc1") << units({0x0430});
    // A multi-byte set other than UTF-8 is read as UTF-8.
    QTest::newRow("EUC-JP read as UTF-8") << "EUC-JP" << QByteArray("\xc3\xa9\xa4") << units({0xE9, 0xDCA4});
    // The constructor does not fail on an unknown name; it reads the bytes as UTF-8.
    QTest::newRow("unknown set read as UTF-8") << "NO-SUCH-SET" << QByteArray("\xc3\xa9") << units({0xE9});
}

void tst_TextCodec::decodes()
{
    QFETCH(QString, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const TextCodec codec(charset.toStdString());
    QCOMPARE(decoded(codec, bytes), expected);
    // Every decode row must also round-trip, the malformed and cut ones included.
    QCOMPARE(roundTrip(codec, bytes), bytes);
}

void tst_TextCodec::encodes_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    const QString utf8 = "UTF-8";
    // The split literal stops the hex escape from taking b as one more digit.
    QTest::newRow("UTF-8 typed line separator") << utf8 << units({'a', 0x2028, 'b'}) << QByteArray("a\xe2\x80\xa8" "b");
    QTest::newRow("UTF-8 typed paragraph separator") << utf8 << units({'a', 0x2029, 'b'}) << QByteArray("a\xe2\x80\xa9" "b");
    QTest::newRow("UTF-8 typed U+FDD0") << utf8 << units({'a', 0xFDD0, 'b'}) << QByteArray("a\xef\xb7\x90" "b");
    QTest::newRow("UTF-8 typed U+FDD1") << utf8 << units({'a', 0xFDD1, 'b'}) << QByteArray("a\xef\xb7\x91" "b");
    // Escapes encode to their raw bytes, even though 80 and FF alone are not valid UTF-8.
    QTest::newRow("UTF-8 escapes") << utf8 << units({0xDC80, 0xDCFF}) << QByteArray("\x80\xff");
    QTest::newRow("UTF-8 pair") << utf8 << units({0xD83D, 0xDE00}) << QByteArray("\xf0\x9f\x98\x80");
    // A high surrogate with no low one after it becomes U+FFFD (EF BF BD), and the letter after it
    // is kept.
    QTest::newRow("UTF-8 lone high surrogate") << utf8 << units({0xD800, 'a'}) << QByteArray("\xef\xbf\xbd" "a");
    QTest::newRow("UTF-8 high surrogate at the end") << utf8 << units({0xDBFF}) << QByteArray("\xef\xbf\xbd");
    // 0xDC7F and 0xDD00 lie just outside the escape range 0xDC80..0xDCFF, so they are replaced
    // rather than turned into bytes.
    QTest::newRow("UTF-8 low surrogate outside the escapes") << utf8 << units({0xDC7F, 0xDD00}) << QByteArray("\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("UTF-8 zero") << utf8 << units({0}) << QByteArray("\0", 1);

    QTest::newRow("ISO-8859-1 in the set") << "ISO-8859-1" << units({0xE9}) << QByteArray("\xe9");
    // In a single-byte set an escape still writes its byte, here 0xE9.
    QTest::newRow("ISO-8859-1 escape") << "ISO-8859-1" << units({0xDCE9}) << QByteArray("\xe9");
    QTest::newRow("ISO-8859-1 paragraph separator as UTF-8") << "ISO-8859-1" << units({0x2029}) << QByteArray("\xe2\x80\xa9");
    QTest::newRow("ISO-8859-1 U+FDD0 as UTF-8") << "ISO-8859-1" << units({0xFDD0}) << QByteArray("\xef\xb7\x90");
    // A character outside the set is written as its UTF-8 bytes instead of being dropped or
    // replaced.
    QTest::newRow("ISO-8859-1 outside the set as UTF-8") << "ISO-8859-1" << units({0x20AC}) << QByteArray("\xe2\x82\xac");
    QTest::newRow("ISO-8859-1 pair outside the set") << "ISO-8859-1" << units({0xD83D, 0xDE00}) << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("ISO-8859-1 lone surrogate") << "ISO-8859-1" << units({0xD800}) << QByteArray("\xef\xbf\xbd");
    QTest::newRow("ISO-8859-15 euro") << "ISO-8859-15" << units({0x20AC}) << QByteArray("\xa4");
    // ISO-8859-15 puts the euro at A4, so U+00A4 is not in the set and goes out as UTF-8, C2 A4.
    QTest::newRow("ISO-8859-15 sign it gave up") << "ISO-8859-15" << units({0x00A4}) << QByteArray("\xc2\xa4");
    QTest::newRow("ASCII letter outside") << "ANSI_X3.4-1968" << units({'a', 0xE9}) << QByteArray("a\xc3\xa9");
    QTest::newRow("ASCII escape") << "ANSI_X3.4-1968" << units({0xDCE9}) << QByteArray("\xe9");
    QTest::newRow("KOI8-R letter") << "KOI8-R" << units({0x0430, 'a'}) << QByteArray("\xc1" "a");
}

void tst_TextCodec::encodes()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(encoded(TextCodec(charset.toStdString()), text), expected);
}

void tst_TextCodec::findsTheFirstCharacterTheSetCannotHold_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    // The column holds the code point found, not its position in the text.
    QTest::addColumn<int>("unheld");   // -1 for none

    QTest::newRow("UTF-8 holds every character") << "UTF-8" << units({'a', 0x20AC, 0xD83D, 0xDE00, 0x2029, 0}) << -1;
    QTest::newRow("UTF-8 escapes are bytes") << "UTF-8" << units({0xDC80, 0xDCFF}) << -1;
    // In UTF-8 only a lone surrogate cannot be held, and the result is that unit itself.
    QTest::newRow("UTF-8 lone surrogate") << "UTF-8" << units({'a', 0xD800, 'b'}) << 0xD800;
    QTest::newRow("ISO-8859-1 in the set") << "ISO-8859-1" << units({'c', 0xE9, 0x85, 0xFF}) << -1;
    // The first character not held is reported, 0x20AC, even though 0x0153 is not held either.
    QTest::newRow("ISO-8859-1 euro") << "ISO-8859-1" << units({'a', 0x20AC, 0x0153}) << 0x20AC;
    // A pair is reported as its combined code point, 0x1F600, not as the high unit.
    QTest::newRow("ISO-8859-1 pair") << "ISO-8859-1" << units({0xE9, 0xD83D, 0xDE00}) << 0x1F600;
    // An escape counts as held, since it encodes to its own byte.
    QTest::newRow("ISO-8859-1 escape") << "ISO-8859-1" << units({0xDCE9}) << -1;
    QTest::newRow("ISO-8859-15 euro") << "ISO-8859-15" << units({0x20AC}) << -1;
    QTest::newRow("ISO-8859-15 sign it gave up") << "ISO-8859-15" << units({0x00A4}) << 0x00A4;
    QTest::newRow("ASCII") << "ANSI_X3.4-1968" << units({'a', 0xE9}) << 0xE9;
    QTest::newRow("empty") << "ISO-8859-1" << QString() << -1;
}

void tst_TextCodec::findsTheFirstCharacterTheSetCannotHold()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    QFETCH(int, unheld);
    const TextCodec codec(charset.toStdString());
    const std::optional<char32_t> found =
        codec.firstUnheld({reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())});
    // Every code point up to 0x10FFFF fits in an int, so -1 cannot clash with a found character.
    QCOMPARE(found ? int(*found) : -1, unheld);
}

void tst_TextCodec::roundTrips_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("bytes");
    // Four rows per set, each named by the set and the kind of bytes.
    for (const char* charset : everyCharset) {
        QTest::addRow("%s every byte", charset) << QString(charset) << everyByte();
        QTest::addRow("%s every byte backwards", charset) << QString(charset) << everyByteBackwards();
        // ED B3 BF spells U+DCFF, the escape of 0xFF; it must come back as its three bytes, not as
        // the single byte 0xFF.
        QTest::addRow("%s special code points", charset) << QString(charset)
            << QByteArray("\xe2\x80\xa8\xe2\x80\xa9\xef\xb7\x90\xef\xb7\x91\xed\xb3\xbf\r\n\x00", 19);
        QTest::addRow("%s empty", charset) << QString(charset) << QByteArray();
    }
}

void tst_TextCodec::roundTrips()
{
    QFETCH(QString, charset);
    QFETCH(QByteArray, bytes);
    const TextCodec codec(charset.toStdString());
    QCOMPARE(roundTrip(codec, bytes), bytes);
    // Besides the row's bytes, each byte alone is checked as well, again for every row.
    for (int byte = 0; byte < 256; ++byte)
        QCOMPARE(roundTrip(codec, QByteArray(1, char(byte))), QByteArray(1, char(byte)));
}

void tst_TextCodec::roundTripsEveryPairOfBytes_data()
{
    QTest::addColumn<QString>("charset");
    for (const char* charset : everyCharset)
        QTest::newRow(charset) << QString(charset);
}

// Two bytes reach every lead byte followed by every possible second byte, or a cut sequence.
void tst_TextCodec::roundTripsEveryPairOfBytes()
{
    QFETCH(QString, charset);
    const TextCodec codec(charset.toStdString());
    QByteArray pairs;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // Brace initialisation builds a two-byte array from the two chars.
            const QByteArray pair{char(first), char(second)};
            QCOMPARE(roundTrip(codec, pair), pair);
            pairs += pair;
        }
    }
    // All 65536 pairs joined (131072 bytes) also test sequences that start in one pair and end in
    // the next.
    QCOMPARE(roundTrip(codec, pairs), pairs);
}

void tst_TextCodec::roundTripsRandomBytes_data()
{
    roundTripsEveryPairOfBytes_data();
}

// Random text drawn half from the bytes UTF-8 sequences are made of, so that valid, cut and
// malformed sequences of every length come up.
void tst_TextCodec::roundTripsRandomBytes()
{
    QFETCH(QString, charset);
    const TextCodec codec(charset.toStdString());
    // The fixed seed makes every run draw the same bytes.
    std::mt19937 random(7);
    // Continuation bytes at the edges of their range, lead bytes of each length, the ED and F4
    // leads whose second byte is limited, CR, LF and a letter.
    const unsigned char structural[] = {0x80, 0xA0, 0xBF, 0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0x0D, 0x0A, 'a'};
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 63 bytes.
        QByteArray bytes(int(random() % 64), '\0');
        for (char& byte : bytes)
            byte = char(random() % 2 ? structural[random() % sizeof structural] : random() % 256);
        QCOMPARE(roundTrip(codec, bytes), bytes);
    }
}

// The caller sizes its buffer by the byte count: the units must fit in it whatever the bytes.
void tst_TextCodec::decodeWritesNoMoreUnitsThanBytes()
{
    const QByteArray samples[] = {
        everyByte(), QByteArray("\xf0\x9f\x98\x80\xf0\x9f\x98\x80"), QByteArray("\xf0\x9f\x98"),
        QByteArray("\xe2\x80\xa9\xe2\x80"), QByteArray(100, 'a') + "\xc3",
    };
    for (const char* charset : everyCharset) {
        const TextCodec codec(charset);
        for (const QByteArray& bytes : samples) {
            const std::size_t size = std::size_t(bytes.size());
            // Eight extra units hold the marker 0xABCD, so a write past the byte count can be
            // seen.
            std::vector<char16_t> buffer(size + 8, u'\xABCD');
            const std::size_t written = codec.decode(bytes.constData(), size, buffer.data());
            // A four-byte character yields two units, so valid UTF-8 never needs more units than
            // bytes.
            QVERIFY(written <= size);
            // The units past the byte count must still hold the marker.
            for (std::size_t i = size; i < buffer.size(); ++i)
                QCOMPARE(int(buffer[i]), 0xABCD);
        }
    }
}

void tst_TextCodec::followsTheLocale()
{
    // The destructor restores the locale on every return from this slot, QSKIP included.
    const LocaleGuard guard;
    QVERIFY(std::setlocale(LC_ALL, "C"));
    const TextCodec plain = TextCodec::forLocale();
    QCOMPARE(QString::fromStdString(plain.charsetName()), QString("ANSI_X3.4-1968"));
    // In the C locale both UTF-8 bytes are above ASCII, so each becomes an escape.
    QCOMPARE(decoded(plain, "\xc3\xa9"), units({0xDCC3, 0xDCA9}));

    // QSKIP returns from the slot here, once the C-locale checks have already passed.
    if (!std::setlocale(LC_ALL, "C.UTF-8"))
        QSKIP("no C.UTF-8 locale on this system");
    const TextCodec unicode = TextCodec::forLocale();
    QCOMPARE(QString::fromStdString(unicode.charsetName()), QString("UTF-8"));
    QCOMPARE(decoded(unicode, "\xc3\xa9"), units({0xE9}));
}

void tst_TextCodec::everySetOfferedHoldsEveryByte_data()
{
    QTest::addColumn<QString>("charset");
    for (const CharacterSet& set : characterSets()) {
        // Entries of the Unicode script are left out; every other set in the table gets a row
        // under its table name.
        if (set.script != Script::Unicode)
            QTest::newRow(set.name.data()) << QString::fromUtf8(set.name.data(), qsizetype(set.name.size()));
    }
}

// Each byte alone, and all of them in a row: a set whose table iconv could not build would
// fall back to UTF-8 and lose the letters of its upper half.
void tst_TextCodec::everySetOfferedHoldsEveryByte()
{
    QFETCH(QString, charset);
    const std::optional<TextCodec> codec = TextCodec::find(charset.toStdString());
    QVERIFY(codec);
    // find reports the name exactly as the table lists it.
    QCOMPARE(QString::fromStdString(codec->charsetName()), charset);
    QVERIFY(!codec->isUtf8());
    QVERIFY(!codec->fileForm());
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, char(byte));
        const QString text = decoded(*codec, one);
        // Each byte must decode to exactly one unit, either a character of the set or an escape.
        QCOMPARE(text.size(), 1);
        QCOMPARE(encoded(*codec, text), one);
    }
    QCOMPARE(roundTrip(*codec, everyByte()), everyByte());
    // Most of the upper half are characters of the set, not escapes (ISO-8859-6 and -8 have
    // the most holes, some forty).
    const QString upper = decoded(*codec, everyByte().mid(0x80));
    // Fewer than 64 of the 128 upper bytes may be escapes, which a set falling back to UTF-8 would
    // fail with all 128.
    QVERIFY(std::count_if(upper.begin(), upper.end(), [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }) < 64);
}

void tst_TextCodec::findsSetsByTheirNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");   // empty: refused

    QTest::newRow("iconv's name") << "WINDOWS-1252" << "WINDOWS-1252";
    QTest::newRow("any case") << "windows-1252" << "WINDOWS-1252";
    QTest::newRow("an alias") << "cp1252" << "WINDOWS-1252";
    QTest::newRow("latin1 is ISO-8859-1") << "latin1" << "ISO-8859-1";
    QTest::newRow("KOI8-R") << "koi8-r" << "KOI8-R";
    QTest::newRow("ISO-8859-7 by an alias") << "greek" << "ISO-8859-7";
    // The UTF- rows are also checked for isUtf8 and fileForm in findsSetsByTheirNames.
    QTest::newRow("UTF-8 without its hyphen") << "utf8" << "UTF-8";
    QTest::newRow("UTF-16LE") << "utf-16le" << "UTF-16LE";
    QTest::newRow("UTF-32BE") << "UTF32BE" << "UTF-32BE";
    QTest::newRow("a single-byte set the table does not list") << "CP1125" << "CP1125";
    QTest::newRow("unknown") << "NO-SUCH-SET" << "";
    // Multi-byte sets other than the UTF ones are refused, as are the names below.
    QTest::newRow("multi-byte") << "SHIFT_JIS" << "";
    QTest::newRow("GB18030") << "GB18030" << "";
    QTest::newRow("UTF-16 of no byte order") << "UTF-16" << "";
    QTest::newRow("empty, which iconv takes as the locale's") << "" << "";
    QTest::newRow("iconv's suffix") << "WINDOWS-1252//TRANSLIT" << "";
}

void tst_TextCodec::findsSetsByTheirNames()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    const std::optional<TextCodec> codec = TextCodec::find(name.toStdString());
    QCOMPARE(codec ? QString::fromStdString(codec->charsetName()) : QString(), found);
    // Only names starting with UTF- get the extra checks.
    if (codec && found.startsWith("UTF-")) {
        QVERIFY(codec->isUtf8());
        // fileForm is present for UTF-16LE and UTF-32BE and absent for UTF-8.
        QCOMPARE(bool(codec->fileForm()), found != "UTF-8");
    }
}

void tst_TextCodec::windowsCodePageOfTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");   // empty: none

    // The page follows the language, not the locale's charset: de_DE.UTF-8 gives 1252 and
    // ru_RU.KOI8-R gives 1251.
    QTest::newRow("German") << "de_DE.UTF-8" << "WINDOWS-1252";
    QTest::newRow("Polish") << "pl" << "WINDOWS-1250";
    QTest::newRow("Russian") << "ru_RU.KOI8-R" << "WINDOWS-1251";
    QTest::newRow("Serbian") << "sr_RS" << "WINDOWS-1251";
    // The @latin modifier moves Serbian from the Cyrillic page to the Central European one.
    QTest::newRow("Serbian in Latin letters") << "sr_RS@latin" << "WINDOWS-1250";
    QTest::newRow("Greek") << "el_GR.UTF-8" << "WINDOWS-1253";
    QTest::newRow("Turkish") << "tr_TR" << "WINDOWS-1254";
    QTest::newRow("Hebrew") << "he_IL" << "WINDOWS-1255";
    QTest::newRow("Thai") << "th_TH" << "WINDOWS-874";
    QTest::newRow("C is English") << "C" << "WINDOWS-1252";
    QTest::newRow("C.UTF-8 is English") << "C.UTF-8" << "WINDOWS-1252";
    QTest::newRow("POSIX is English") << "POSIX" << "WINDOWS-1252";
    QTest::newRow("Japanese has no single-byte page") << "ja_JP.UTF-8" << "";
    QTest::newRow("unknown") << "xx_YY" << "";
}

void tst_TextCodec::windowsCodePageOfTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    // A null pointer means the language has no page, which the row writes as an empty string.
    const CharacterSet* set = windowsCodePageFor(language.toStdString());
    QCOMPARE(set ? QString::fromUtf8(set->name.data(), qsizetype(set->name.size())) : QString(), page);
}

// The main this macro defines runs the tests without a GUI; the moc include is needed because a
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(tst_TextCodec)
#include "tst_textcodec.moc"
