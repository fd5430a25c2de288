/*
 * Checks a map between byte offsets in a TextBuffer and counts of decoded units by comparing every
 * answer with what the same TextCodec gives when it decodes the whole text or a prefix of it. The
 * first test loads fixed texts and a generated multi-chunk text, then checks the total, the end
 * offset and the round trip at sampled character boundaries. The other two tests edit the buffer,
 * report each edit to the map through edited, and check the unit edit it returns against counts
 * taken before and after. The map must count once, through units(), before edited has counts to
 * keep in step.
 */
#include <random>

#include <QTest>

#include "core/textcodec.h"
#include "textunitmap.h"

namespace {

using Offset = TextUnitMap::Offset;

// Past a chunk of the map, several times, with every kind of character and a run of
// non-ASCII bytes longer than a chunk, where no cut can fall.
std::string largeText()
{
    std::string text;
    // Each pass appends one of three pieces. An i divisible by 7 takes the first (i = 0, 7, 35),
    // any other i divisible by 5 takes the second, and the rest take plain words. The size is
    // checked only between passes, so the text can run one piece past 300 KiB.
    for (int i = 0; text.size() < 300 * 1024; ++i)
        text += i % 7 == 0 ? "caf\xc3\xa9 \xf0\x9f\x8e\x86\r\n" : i % 5 == 0 ? "\xff\xfe\0x\xc3" : "plain words ";
    // 50 × 1024 passes of five bytes each make a run of 256 000 bytes.
    for (int i = 0; i < 50 * 1024; ++i)
        text += "\xc3\xa9\xe2\x82\xac";
    return text + "end";
}

// Every count the map gives is held against this: the length of the codec's decode of exactly
// these bytes.
std::size_t referenceUnits(std::string_view bytes, const TextCodec& codec) { return codec.decode(bytes).size(); }

// A byte offset lies between two characters when the halves decode to the whole.
bool isCharacterBoundary(std::string_view bytes, Offset at, const TextCodec& codec)
{
    // Each call decodes the text three times, which is why the callers sample offsets instead of
    // trying all of them on long texts.
    return codec.decode(bytes.substr(0, at)) + codec.decode(bytes.substr(at)) == codec.decode(bytes);
}

}

// The map between decoded units and bytes, held against decoding the whole text.
class tst_TextUnitMap : public QObject {
    Q_OBJECT

private slots:
    void agreesWithTheWholeDecoded_data();
    void agreesWithTheWholeDecoded();
    void keepsInStepWithEdits();
    void anEditAtACutJoinsTheBytesAround_data();
    void anEditAtACutJoinsTheBytesAround();
};

void tst_TextUnitMap::agreesWithTheWholeDecoded_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << "UTF-8" << QByteArray();
    QTest::newRow("ASCII lines") << "UTF-8" << QByteArray("one two\r\nthree\r\n");
    QTest::newRow("multi-byte") << "UTF-8" << QByteArray("gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\x86 x");
    // The explicit size keeps the zero byte and the bytes after it, which the plain const char*
    // constructor would drop.
    QTest::newRow("escaped and zero bytes") << "UTF-8" << QByteArray("a\xff\xfe\0b\xc3\r\n\xe2\x82", 11);
    QTest::newRow("single-byte set") << "ISO-8859-1" << QByteArray("caf\xe9\r\n\xff");
    QTest::newRow("many chunks") << "UTF-8" << QByteArray::fromStdString(largeText());
}

void tst_TextUnitMap::agreesWithTheWholeDecoded()
{
    QFETCH(QString, charset);
    QFETCH(QByteArray, text);
    const TextCodec codec(charset.toStdString());
    TextBuffer buffer;
    // The bytes are read back from the buffer, so the checks use what the buffer holds.
    buffer.takeLoaded(TextBuffer::fromBytes(std::string_view(text.constData(), std::size_t(text.size()))));
    const std::string bytes = buffer.text();
    const TextUnitMap map(buffer, codec);

    QCOMPARE(map.units(), referenceUnits(bytes, codec));
    // Mapping the total unit count back must land exactly on the last byte offset.
    QCOMPARE(map.byteOf(map.units()), bytes.size());
    // Every offset of a short text; some hundreds spread over a long one.
    const Offset step = bytes.size() < 100 ? 1 : bytes.size() / 397;
    // With step = size / 397, a 397 000-byte text is probed every 1000 bytes, about 398 offsets.
    // The last offset is reached only when step divides the size.
    int boundaries = 0;
    for (Offset at = 0; at <= bytes.size(); at += step) {
        if (!isCharacterBoundary(bytes, at, codec))
            continue;
        ++boundaries;
        const Offset units = referenceUnits(std::string_view(bytes).substr(0, at), codec);
        // Each boundary must round-trip: bytes to units, then those units back to the same byte
        // offset.
        QCOMPARE(map.unitsBefore(at), units);
        QCOMPARE(map.byteOf(units), at);
    }
    // Offsets that split a character are skipped, so this makes sure at least one offset was
    // really compared.
    QVERIFY(boundaries > 0);
}

void tst_TextUnitMap::keepsInStepWithEdits()
{
    const TextCodec codec("UTF-8");
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(largeText()));
    TextUnitMap map(buffer, codec);
    QVERIFY(!map.edited(0, 0, 0));  // nothing counted yet: nothing to keep in step
    // This makes the map count now, so every later edited call in the loop has counts to update
    // and must return a value.
    map.units();

    const char* const fragments[] = {"", "x", "\xc3\xa9", "\xa9", "\xf0\x9f\x8e\x86", "\r\n", "\xff\xfe", "\0"};
    // The fixed seed makes the edit sequence the same on every run, so a failure can be replayed.
    std::mt19937 random(20261216);
    for (int i = 0; i < 300; ++i) {
        const std::string before = buffer.text();
        const Offset at = random() % (before.size() + 1);
        // One draw in five removes up to 69 999 bytes, enough to span a chunk. The rest remove 0
        // to 7 bytes. Both are clamped to the bytes after at.
        const Offset removed = std::min<Offset>(random() % 5 == 0 ? random() % 70000 : random() % 8, before.size() - at);
        // A fragment followed by zero to two 'a' bytes. Some fragments are lone non-ASCII bytes,
        // which can join the bytes around the edit.
        const std::string inserted = fragments[random() % std::size(fragments)] + std::string(random() % 3, 'a');
        buffer.replace(at, at + removed, inserted);
        const std::optional<TextUnitMap::UnitEdit> edit = map.edited(at, removed, inserted.size());
        QVERIFY(edit);

        const std::string after = buffer.text();
        const Offset unitsBefore = referenceUnits(before, codec);
        const Offset unitsAfter = referenceUnits(after, codec);
        QCOMPARE(map.units(), unitsAfter);
        // Whatever units the map reports as removed and inserted must account for the whole change
        // in the total.
        QCOMPARE(unitsAfter, unitsBefore - edit->removed + edit->inserted);
        // The unit position and inserted count are only defined by decoding the inserted bytes on
        // their own when both ends of them fall between characters.
        if (isCharacterBoundary(after, at, codec) && isCharacterBoundary(after, at + inserted.size(), codec)) {
            QCOMPARE(edit->at, referenceUnits(std::string_view(after).substr(0, at), codec));
            QCOMPARE(edit->inserted, referenceUnits(std::string_view(after).substr(at, inserted.size()), codec));
        }
        const Offset probe = random() % (after.size() + 1);
        if (isCharacterBoundary(after, probe, codec))
            QCOMPARE(map.unitsBefore(probe), referenceUnits(std::string_view(after).substr(0, probe), codec));
    }
}

void tst_TextUnitMap::anEditAtACutJoinsTheBytesAround_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QByteArray>("inserted");

    // The first cut falls before the first ASCII byte 64 KB on: here at 65536, after a lone
    // lead byte that the edit completes into a character.
    const QByteArray lead = QByteArray(65535, 'a') + "\xc3";
    // The inserted byte lands right after the lead byte at 65535, so the character that results
    // crosses the cut.
    QTest::newRow("continuation inserted at the cut") << lead + "bbbb" << 65536 << 0 << QByteArray("\xa9");
    // Removing the 'b' at the cut brings the byte after it next to the lead byte before the cut.
    QTest::newRow("ASCII byte removed at the cut") << lead + "b\xa9" "bbbb" << 65536 << 1 << QByteArray();
    QTest::newRow("ASCII byte replaced at the cut") << lead + "b\xa9" "bbbb" << 65536 << 1 << QByteArray("\xa9");
}

void tst_TextUnitMap::anEditAtACutJoinsTheBytesAround()
{
    QFETCH(QByteArray, text);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QByteArray, inserted);
    const TextCodec codec("UTF-8");
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text.toStdString()));
    TextUnitMap map(buffer, codec);
    // Counting before the edit gives edited counts to update and gives the baseline for the
    // identity checked below.
    const Offset unitsBefore = map.units();

    buffer.replace(Offset(at), Offset(at + removed), inserted.toStdString());
    const std::optional<TextUnitMap::UnitEdit> edit = map.edited(Offset(at), Offset(removed), Offset(inserted.size()));
    QVERIFY(edit);
    const Offset unitsAfter = referenceUnits(buffer.text(), codec);
    QCOMPARE(map.units(), unitsAfter);
    QCOMPARE(unitsAfter, unitsBefore - edit->removed + edit->inserted);
}

// The map tests use no widgets, so they run without an application object.
QTEST_APPLESS_MAIN(tst_TextUnitMap)
#include "tst_textunitmap.moc"
