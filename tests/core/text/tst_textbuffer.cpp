#include "core/linebreaks.h"
#include "linefeedindex.h"
#include "textblock.h"
#include "core/textbuffer.h"
#include "testlength.h"
#include "textbuffermodel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>
#include <tuple>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

namespace {

using Offset = TextBuffer::Offset;
using Kind = TextBuffer::EditKind;

std::string bytesOf(const QByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

QByteArray arrayOf(const std::string& bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

// Typed and pasted bytes as a session produces them: mostly letters, with every kind of
// break, zero bytes and bytes that are not UTF-8, now and then a long paste.
std::string randomBytes(std::mt19937_64& random)
{
    static const char alphabet[] = {'a', 'b', 'c', ' ', '\r', '\n', '\0', '\xff', '\xc3', '\xa9'};
    const std::size_t length = random() % 16 == 0 ? random() % 300 : random() % 6;
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += random() % 5 == 0 ? std::string("\r\n") : std::string(1, alphabet[random() % sizeof alphabet]);
    return bytes;
}

// One seeded session of random edits, undos and redos on a buffer and on the model, compared
// after every `checkEvery` steps and at the end. Returns what went wrong first, or nothing.
QString runSession(std::uint64_t seed, int steps, int checkEvery = 1, bool reloads = true)
{
    std::mt19937_64 random(seed);
    TextBuffer buffer;
    TextBufferModel model;
    const std::string start = randomBytes(random) + randomBytes(random);
    buffer.takeLoaded(TextBuffer::fromBytes(start));
    model.takeLoaded(normaliseLineBreaksReference(start));
    for (int step = 0; step < steps; ++step) {
        const unsigned choice = unsigned(random());
        // An odd position never reloads (see applyStep), so that the text keeps growing.
        const std::uint64_t position = reloads ? random() : random() | 1;
        const std::uint64_t length = random() % 4 == 0 ? random() % 40 : random() % 3;
        const std::string bytes = randomBytes(random);
        const AppliedStep done = applyStep(buffer, model, choice, position, length, bytes);
        const bool check = step % checkEvery == 0 || step == steps - 1;
        std::string problem = check ? differences(buffer, model, random()) : std::string();
        if (!done.agrees)
            problem += "another selection or span than the model's; ";
        if (!problem.empty()) {
            return QString("seed %1, step %2 (%3): %4")
                .arg(seed).arg(step).arg(QString::fromStdString(done.what), QString::fromStdString(problem));
        }
    }
    return {};
}

// Lines of `lineLength` bytes, each ended by `lineBreak`, `size` bytes in all.
std::string linesOf(std::size_t size, std::size_t lineLength, const std::string& lineBreak)
{
    std::string text;
    text.reserve(size + lineLength);
    for (std::size_t line = 0; text.size() < size; ++line)
        text.append(lineLength - lineBreak.size(), char('a' + line % 26)).append(lineBreak);
    text.resize(size);
    return text;
}

// A field of /proc/self/status in kB, -1 where there is none.
long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

// What the sanitizers add to every byte touched (their shadow) would be counted with it.
constexpr bool measuresItsOwnMemory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

// A Replace All as the search makes it: every line's first byte replaced by two, the stretch
// split between `parts` parts as the tasks split it.
void replaceEveryLineStart(TextBuffer& buffer, int parts)
{
    const Offset size = buffer.size();
    TextBuffer::Rewrite rewrite(buffer, 0, size);
    std::vector<TextBuffer::Rewrite::Part> made;
    for (int part = 0; part < parts; ++part) {
        const Offset start = size * Offset(part) / Offset(parts);
        const Offset end = size * Offset(part + 1) / Offset(parts);
        made.push_back(rewrite.part(start));
        for (Offset line = buffer.lineOfOffset(start); buffer.offsetOfLine(line) < end; ++line) {
            const Offset at = buffer.offsetOfLine(line);
            if (at >= start && at < size)
                made.back().replace(at, at + 1, "XY");
        }
    }
    rewrite.commit(made);
}

} // namespace

class tst_TextBuffer : public QObject {
    Q_OBJECT

private slots:
    void agreesWithAPlainString();
    void keepsBreaksAsTheyAreWhereAsked();
    void agreesWithAPlainStringOverLongSessions();
    void undoGroups_data();
    void undoGroups();
    void undoRestoresTheSelectionAndNamesTheSpan();
    void aSnapshotKeepsItsBytesWhateverHappensToTheText();
    void aSnapshotSharesTheTextOnlyWhereItIsMostOfIt_data();
    void aSnapshotSharesTheTextOnlyWhereItIsMostOfIt();
    void indexesLineFeedsBeyondFourGigabytes();
    void normalisesWhereverThePartsEnd_data();
    void normalisesWhereverThePartsEnd();
    void normalisesWhereverTheSpansEnd_data();
    void normalisesWhereverTheSpansEnd();
    void keepsTheBytesOfSpansThatGrowAsTheyLoad_data();
    void keepsTheBytesOfSpansThatGrowAsTheyLoad();
    void aShortSpanEndsTheText();
    void growsForMoreThanExpected();
    void keepsTheBytesWhereTheyWereRead_data();
    void keepsTheBytesWhereTheyWereRead();
    void loadClearsTheHistory();
    void givesBackTheBlocksNoStepCanReach_data();
    void givesBackTheBlocksNoStepCanReach();
    void aLoadPeaksAtTheSizeOfItsText_data();
    void aLoadPeaksAtTheSizeOfItsText();
};

// QUILLSTONE_SEED=n replays the one session a failure named.
void tst_TextBuffer::agreesWithAPlainString()
{
    const QByteArray only = qgetenv("QUILLSTONE_SEED");
    const std::uint64_t first = only.isEmpty() ? 1 : only.toULongLong();
    const std::uint64_t last = only.isEmpty() ? testLength(3000) : first;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        const QString problem = runSession(seed, 60);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// Thousands of edits in one text: a tree of many pieces, deep histories.
void tst_TextBuffer::agreesWithAPlainStringOverLongSessions()
{
    for (std::uint64_t seed = 100001; seed <= 100010; ++seed) {
        const QString problem = runSession(seed, 3000, 20, false);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void tst_TextBuffer::undoGroups_data()
{
    // Each edit: "type AT TEXT", "backspace FROM TO", "delete FROM TO", "insert AT TEXT",
    // "replace FROM TO TEXT" or "break", on "hello world". Then the text after each undo.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("afterEachUndo");
    const QString start = "hello world";
    QTest::newRow("a run of typing is one step")
        << QStringList{"type 5 a", "type 6 b", "type 7 c"} << QStringList{start};
    QTest::newRow("typing elsewhere starts a step")
        << QStringList{"type 5 a", "type 0 b"} << QStringList{"helloa world", start};
    QTest::newRow("a run of Backspace is one step")
        << QStringList{"backspace 4 5", "backspace 3 4", "backspace 2 3"} << QStringList{start};
    QTest::newRow("Backspace away from the run starts a step")
        << QStringList{"backspace 4 5", "backspace 0 1"} << QStringList{"hell world", start};
    QTest::newRow("a run of Delete is one step")
        << QStringList{"delete 5 6", "delete 5 6", "delete 5 6"} << QStringList{start};
    QTest::newRow("Delete then Backspace are two steps")
        << QStringList{"delete 5 6", "backspace 4 5"} << QStringList{"helloworld", start};
    QTest::newRow("typing then Backspace are two steps")
        << QStringList{"type 5 a", "type 6 b", "backspace 6 7"} << QStringList{"helloab world", start};
    QTest::newRow("a moved caret ends the run")
        << QStringList{"type 5 a", "break", "type 6 b"} << QStringList{"helloa world", start};
    QTest::newRow("other edits are a step each")
        << QStringList{"insert 5 a", "insert 6 b"} << QStringList{"helloa world", start};
    QTest::newRow("typing after a replacement is a step of its own")
        << QStringList{"replace 0 5 HELLO", "type 5 !"} << QStringList{"HELLO world", start};
    QTest::newRow("typing a line break joins the run")
        << QStringList{"type 11 a", "type 12 \r\n", "type 14 b"} << QStringList{start};
    QTest::newRow("the run of typing after an undo is a new one")
        << QStringList{"type 5 a", "undo", "type 5 b", "type 6 c"} << QStringList{start};
}

void tst_TextBuffer::undoGroups()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, afterEachUndo);
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes("hello world"));
    for (const QString& edit : edits) {
        const QStringList word = edit.split(' ');
        const auto number = [&](int i) { return Offset(word.at(i).toULongLong()); };
        if (word[0] == "type")
            buffer.insert(number(1), edit.section(' ', 2).toStdString(), Kind::Typing);
        else if (word[0] == "insert")
            buffer.insert(number(1), edit.section(' ', 2).toStdString(), Kind::Other);
        else if (word[0] == "backspace")
            buffer.remove(number(1), number(2), Kind::Backspace);
        else if (word[0] == "delete")
            buffer.remove(number(1), number(2), Kind::Delete);
        else if (word[0] == "replace")
            buffer.replace(number(1), number(2), edit.section(' ', 3).toStdString());
        else if (word[0] == "undo")
            QVERIFY(buffer.undo());
        else
            buffer.breakUndoGroup();
    }
    const std::string edited = buffer.text();
    for (const QString& expected : afterEachUndo) {
        QVERIFY(buffer.undo());
        QCOMPARE(QString::fromStdString(buffer.text()), expected);
    }
    QVERIFY(!buffer.canUndo());
    QVERIFY(!buffer.undo());
    // And redo walks back to the edited text in as many steps.
    for (qsizetype i = 0; i < afterEachUndo.size(); ++i)
        QVERIFY(buffer.redo());
    QVERIFY(!buffer.canRedo());
    QCOMPARE(buffer.text(), edited);
}

void tst_TextBuffer::undoRestoresTheSelectionAndNamesTheSpan()
{
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes("hello world"));
    buffer.insert(5, "a", Kind::Typing, {5, 5});
    buffer.insert(6, "b", Kind::Typing, {6, 6});
    // Each step also names the span it changed: at, bytes removed, bytes inserted.
    const auto span = [](const TextBuffer::HistoryStep& step) { return std::tuple(step.at, step.removed, step.inserted); };
    auto step = buffer.undo();
    QCOMPARE(step->selection, (TextSelection{5, 5}));
    QCOMPARE(span(*step), std::tuple(Offset(5), Offset(2), Offset(0)));
    step = buffer.redo();
    QCOMPARE(step->selection, (TextSelection{7, 7}));
    QCOMPARE(span(*step), std::tuple(Offset(5), Offset(0), Offset(2)));
    buffer.replace(0, 5, "HI", {0, 5});
    step = buffer.undo();
    QCOMPARE(step->selection, (TextSelection{0, 5}));
    QCOMPARE(span(*step), std::tuple(Offset(0), Offset(2), Offset(5)));
    QCOMPARE(buffer.text(), std::string("helloab world"));
    step = buffer.redo();
    QCOMPARE(step->selection, (TextSelection{2, 2}));
    QCOMPARE(span(*step), std::tuple(Offset(0), Offset(5), Offset(2)));
}

void tst_TextBuffer::aSnapshotKeepsItsBytesWhateverHappensToTheText()
{
    std::optional<TextBuffer::Snapshot> snapshot;
    std::string expected;
    {
        TextBuffer buffer;
        buffer.takeLoaded(TextBuffer::fromBytes("loaded " + std::string(2000000, 'a') + "\r\nsecond line"));
        buffer.insert(7, "typed ", Kind::Typing);
        // Across the loaded block and the typed one, most of what they hold: shared, not copied.
        snapshot = buffer.snapshot(2, buffer.size() - 2);
        expected = buffer.text(2, buffer.size() - 2);
        QCOMPARE(snapshot->pieces().size(), std::size_t(3));
        buffer.remove(0, buffer.size());
        buffer.takeLoaded(TextBuffer::fromBytes("another file"));
    }
    QVERIFY(snapshot->bytes() == expected);
    QCOMPARE(snapshot->size(), Offset(expected.size()));
    QCOMPARE(expected.substr(0, 11), std::string("aded typed "));
}

void tst_TextBuffer::aSnapshotSharesTheTextOnlyWhereItIsMostOfIt_data()
{
    QTest::addColumn<Offset>("from");
    QTest::addColumn<Offset>("to");
    QTest::addColumn<bool>("shared");
    QTest::newRow("all of it") << Offset(0) << Offset(1000000) << true;
    QTest::newRow("more than half") << Offset(100) << Offset(900000) << true;
    QTest::newRow("a few bytes") << Offset(10) << Offset(20) << false;
}

void tst_TextBuffer::aSnapshotSharesTheTextOnlyWhereItIsMostOfIt()
{
    QFETCH(Offset, from);
    QFETCH(Offset, to);
    QFETCH(bool, shared);
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(std::string(1000000, 'x')));
    const char* text = nullptr;
    buffer.forEachPiece(0, 1, [&](std::string_view piece) {
        text = piece.data();
        return false;
    });
    const TextBuffer::Snapshot snapshot = buffer.snapshot(from, to);
    QCOMPARE(snapshot.bytes(), buffer.text(from, to));
    QCOMPARE(snapshot.pieces().front().data() == text + from, shared);
}

// The index keeps 32 bits an offset and where each 4 GiB begins; a text of many gigabytes
// needs no memory to check it: offsets are only numbers here.
void tst_TextBuffer::indexesLineFeedsBeyondFourGigabytes()
{
    constexpr std::uint64_t four = std::uint64_t(1) << 32;
    const std::vector<std::uint64_t> offsets = {5, four - 1, four, four + 7, 3 * four + 1, 3 * four + 2, 5 * four};
    LineFeedIndex index;
    for (const std::uint64_t offset : offsets)
        index.add(offset);
    const auto check = [&](std::size_t held) {
        QCOMPARE(index.size(), std::uint64_t(held));
        for (std::size_t i = 0; i < held; ++i)
            QCOMPARE(index.at(i), offsets[i]);
        for (const std::uint64_t probe : {std::uint64_t(0), std::uint64_t(5), std::uint64_t(6), four - 1, four,
                                          four + 1, 2 * four, 3 * four + 2, 4 * four, 5 * four, 5 * four + 1, 9 * four}) {
            const auto expected = std::count_if(offsets.begin(), offsets.begin() + std::ptrdiff_t(held),
                                                [&](std::uint64_t offset) { return offset < probe; });
            QCOMPARE(index.countBefore(probe), std::uint64_t(expected));
        }
    };
    check(offsets.size());
    index.truncate(4);
    check(4);
    index.truncate(2);
    check(2);
    for (std::size_t i = 2; i < offsets.size(); ++i)
        index.add(offsets[i]);
    check(offsets.size());
}

void tst_TextBuffer::normalisesWhereverThePartsEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n");
    QTest::newRow("LF") << QByteArray("ab\ncd\n\n");
    QTest::newRow("lone CR, at the end too") << QByteArray("ab\rcd\r");
    QTest::newRow("only CR") << QByteArray("\r\r\r\r");
    QTest::newRow("LF CR") << QByteArray("\n\r\n\r");
    QTest::newRow("zero bytes") << QByteArray(5, '\0');
    QTest::newRow("empty") << QByteArray();
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all += char(byte);
    QTest::newRow("every byte value") << all + all;
}

// However the text arrives (whole, cut in two anywhere, byte by byte), its block is the text
// normalised, with every LF indexed.
void tst_TextBuffer::normalisesWhereverThePartsEnd()
{
    QFETCH(QByteArray, bytes);
    const std::string text = bytesOf(bytes);
    const std::string expected = normaliseLineBreaksReference(text);
    const auto check = [&](TextBlockBuilder& builder) {
        const std::unique_ptr<TextBlock> block = builder.finish();
        QCOMPARE(arrayOf(std::string(block->data(), std::size_t(block->size()))), arrayOf(expected));
        for (std::uint64_t at = 0; at <= block->size(); ++at) {
            const auto lineFeeds = std::count(expected.begin(), expected.begin() + std::ptrdiff_t(at), '\n');
            QCOMPARE(block->lineFeedsBefore(at), std::uint64_t(lineFeeds));
        }
    };
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        TextBlockBuilder builder(text.size());
        std::memcpy(builder.spare(), text.data(), cut);
        builder.added(cut);
        QVERIFY(builder.spareSize() >= text.size() - cut);
        std::memcpy(builder.spare(), text.data() + cut, text.size() - cut);
        builder.added(text.size() - cut);
        check(builder);
    }
    TextBlockBuilder builder(text.size());
    for (const char byte : text) {
        *builder.spare() = byte;
        builder.added(1);
    }
    check(builder);
}

void tst_TextBuffer::normalisesWhereverTheSpansEnd_data()
{
    normalisesWhereverThePartsEnd_data();
    QTest::newRow("breaks of every kind, characters of many bytes")
        << QByteArray("\r\n\r\r\n\n\r\xc3\xa9\r\n\xe2\x84\xaa\n\n\r\r\xf0\x9f\x98\x80\r");
}

// A text read span by span on many cores, cut anywhere (inside CR LF, between CR and a lone LF,
// inside a character): the text and its lines are those of the text read in one go.
void tst_TextBuffer::normalisesWhereverTheSpansEnd()
{
    QFETCH(QByteArray, bytes);
    const std::string text = bytesOf(bytes);
    TextBuffer whole;
    whole.takeLoaded(TextBuffer::fromBytes(text, Parallelism::single()));
    QCOMPARE(arrayOf(whole.text()), arrayOf(normaliseLineBreaksReference(text)));
    for (const unsigned threads : {1u, 3u}) {
        for (std::uint64_t span = 1; span <= text.size(); ++span) {
            TextBuffer spread;
            spread.takeLoaded(TextBuffer::fromBytes(text, Parallelism {threads, span}));
            QCOMPARE(arrayOf(spread.text()), arrayOf(whole.text()));
            QCOMPARE(spread.lineCount(), whole.lineCount());
            for (TextBuffer::Offset line = 0; line < whole.lineCount(); ++line) {
                QCOMPARE(spread.offsetOfLine(line), whole.offsetOfLine(line));
                QCOMPARE(spread.lineEnd(line), whole.lineEnd(line));
            }
            for (TextBuffer::Offset at = 0; at <= whole.size(); ++at)
                QCOMPARE(spread.lineOfOffset(at), whole.lineOfOffset(at));
        }
    }
}

void tst_TextBuffer::keepsTheBytesOfSpansThatGrowAsTheyLoad_data()
{
    QTest::addColumn<std::uint64_t>("span");
    QTest::addColumn<int>("lineLength");
    constexpr std::uint64_t megabyte = 1024 * 1024;
    // Each span's block ends just short of a huge page, or just past one.
    QTest::newRow("blocks end just short of a huge page") << 6 * megabyte - 200 * 1024 << 100;
    QTest::newRow("blocks end just past a huge page") << 4 * megabyte + 100 * 1024 << 1000;
    QTest::newRow("many breaks") << 3 * megabyte << 10;
}

// Large spans of a text with LF breaks, each of which grows by a byte a line as it is read:
// every byte and line is where one read of the whole text puts it, and the text takes edits
// after its last loaded byte.
void tst_TextBuffer::keepsTheBytesOfSpansThatGrowAsTheyLoad()
{
    QFETCH(std::uint64_t, span);
    QFETCH(int, lineLength);
    std::string text;
    for (std::size_t line = 0; text.size() < 2 * span + span / 2; ++line)
        text += std::string(std::size_t(lineLength - 1), char('a' + line % 26)) + '\n';
    const std::string expected = normaliseLineBreaksReference(text);
    for (const unsigned threads : {1u, 3u}) {
        TextBuffer buffer;
        buffer.takeLoaded(TextBuffer::fromBytes(text, Parallelism {threads, span}));
        QVERIFY(buffer.text() == expected);
        const TextBuffer::Offset lines = buffer.lineCount();
        QCOMPARE(lines, TextBuffer::Offset(std::count(text.begin(), text.end(), '\n') + 1));
        QCOMPARE(buffer.offsetOfLine(lines - 1), TextBuffer::Offset(expected.size()));
        buffer.insert(buffer.size(), "end");
        buffer.insert(0, "start");
        QVERIFY(buffer.text() == "start" + expected + "end");
    }
}

// A text whose CR and LF bytes are halves of its units is loaded as it is, wherever the spans
// cut it: no seam adds a byte, and each LF ends a line.
void tst_TextBuffer::keepsBreaksAsTheyAreWhereAsked()
{
    const std::string text("a\0\r\0\n\0b\0\r\0\r\0\n\0\n\0\r", 17);
    for (const TextBuffer::Offset spanSize : {1, 2, 3, 5, 17}) {
        const auto source = [&](TextBuffer::Offset at, char* into, std::size_t room) {
            const std::size_t count = std::min(room, text.size() - std::size_t(at));
            std::memcpy(into, text.data() + at, count);
            return count;
        };
        TextBuffer buffer;
        buffer.takeLoaded(TextBuffer::fromSpans(text.size(), source, nullptr, {}, Parallelism {3, spanSize},
                                                TextBuffer::Breaks::AsTheyAre));
        QCOMPARE(arrayOf(buffer.text()), arrayOf(text));
        QCOMPARE(buffer.lineCount(), TextBuffer::Offset(4));
        QCOMPARE(buffer.offsetOfLine(1), TextBuffer::Offset(5));
        QCOMPARE(buffer.offsetOfLine(3), TextBuffer::Offset(15));
    }
}

// A file cut while it is read: the text is what came before the first span that came back
// short, as one read gives it, wherever the cut falls.
void tst_TextBuffer::aShortSpanEndsTheText()
{
    const std::string text = "one\rtwo\r\nthree\nfour\r";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const auto source = [&](TextBuffer::Offset at, char* into, std::size_t max) {
            const std::size_t count = at < cut ? std::min(max, cut - std::size_t(at)) : 0;
            std::memcpy(into, text.data() + at, count);
            return count;
        };
        TextBuffer buffer;
        buffer.takeLoaded(TextBuffer::fromSpans(text.size(), source, nullptr, {}, Parallelism {2, 3}));
        QCOMPARE(arrayOf(buffer.text()), arrayOf(normaliseLineBreaksReference(text.substr(0, cut))));
    }
}

// A text that brings more than it said it would (a file whose size was not known): the block
// grows under it, and what was normalised before stays.
void tst_TextBuffer::growsForMoreThanExpected()
{
    std::string text;
    for (int line = 0; line < 300000; ++line)
        text += line % 3 == 0 ? "lone CR\r" : line % 3 == 1 ? "lone LF\n" : "pair\r\n";
    TextBlockBuilder builder(16);
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t part = std::min(builder.spareSize(), text.size() - done);
        std::memcpy(builder.spare(), text.data() + done, part);
        builder.added(part);
        done += part;
    }
    const std::unique_ptr<TextBlock> block = builder.finish();
    const std::string expected = normaliseLineBreaksReference(text);
    QVERIFY(std::string_view(block->data(), std::size_t(block->size())) == expected);
    QCOMPARE(block->lineFeedsBefore(block->size()), std::uint64_t(300000));
    QCOMPARE(block->lineFeed(299999), std::uint64_t(expected.size() - 1));
}

void tst_TextBuffer::keepsTheBytesWhereTheyWereRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("all CR LF") << QByteArray("first\r\nsecond\r\nthird");
    QByteArray large;
    for (int line = 0; line < 100000; ++line)
        large += "a line of an effects file\r\n";
    QTest::newRow("all CR LF, megabytes") << large;
    QTest::newRow("LF, normalised where it was read") << QByteArray("first\nsecond\n");
}

// The block's bytes are the ones written where the builder said: no second copy of the text.
void tst_TextBuffer::keepsTheBytesWhereTheyWereRead()
{
    QFETCH(QByteArray, bytes);
    TextBlockBuilder builder(std::uint64_t(bytes.size()));
    char* const first = builder.spare();
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype part = std::min<qsizetype>(qsizetype(builder.spareSize()), bytes.size() - done);
        std::memcpy(builder.spare(), bytes.constData() + done, std::size_t(part));
        builder.added(std::size_t(part));
        done += part;
    }
    const std::unique_ptr<TextBlock> block = builder.finish();
    QCOMPARE(static_cast<const void*>(block->data()), static_cast<const void*>(first));
    QCOMPARE(arrayOf(std::string(block->data(), std::size_t(block->size()))),
             arrayOf(normaliseLineBreaksReference(bytesOf(bytes))));
}

void tst_TextBuffer::loadClearsTheHistory()
{
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes("old"));
    buffer.insert(3, "er", Kind::Typing);
    QVERIFY(buffer.canUndo());
    buffer.takeLoaded(TextBuffer::fromBytes("new\n"));
    QCOMPARE(buffer.text(), std::string("new\r\n"));
    QVERIFY(!buffer.canUndo());
    QVERIFY(!buffer.canRedo());
}

void tst_TextBuffer::givesBackTheBlocksNoStepCanReach_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("Replace All, one part") << "replace all 1";
    QTest::newRow("Replace All, many parts") << "replace all 5";
    QTest::newRow("replaced spans") << "replace spans";
    QTest::newRow("a large paste") << "paste";
}

// Five rounds of a change of the whole text, its undo and a letter typed, which ends the redo:
// the blocks the change made go with it, and the text and its history stay whole. A snapshot
// taken of a changed text keeps its bytes all the same.
void tst_TextBuffer::givesBackTheBlocksNoStepCanReach()
{
    QFETCH(QString, change);
    const std::string start = linesOf(8000000, 80, "\r\n");
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(start));
    std::string expected = start;
    std::vector<std::pair<TextBuffer::Snapshot, std::string>> snapshots;
    for (int round = 0; round < 5; ++round) {
        if (change.startsWith("replace all")) {
            replaceEveryLineStart(buffer, change.section(' ', 2).toInt());
        } else if (change == "replace spans") {
            buffer.replaceSpans(0, buffer.size(), [&](const TextBuffer::SpanReplacer& replace) {
                for (Offset line = 0; line + 1 < buffer.lineCount(); ++line)
                    replace(buffer.offsetOfLine(line), buffer.offsetOfLine(line) + 1, "XY");
            });
        } else {
            buffer.replace(0, buffer.size(), std::string(buffer.size(), 'p'));
        }
        QVERIFY(buffer.text() != expected);
        if (round == 0 || round == 4)
            snapshots.emplace_back(buffer.snapshot(0, buffer.size()), buffer.text());
        QVERIFY(buffer.undo());
        QVERIFY(buffer.text() == expected);
        buffer.insert(Offset(round), "k", Kind::Typing);
        expected.insert(std::size_t(round), "k");
        buffer.breakUndoGroup();
    }
    QVERIFY(buffer.text() == expected);
    QVERIFY2(double(buffer.heldBytes()) <= 1.3 * double(buffer.size()),
             qPrintable(QString("blocks of %1 bytes for a text of %2").arg(buffer.heldBytes()).arg(buffer.size())));
    for (const auto& [snapshot, bytes] : snapshots)
        QVERIFY(snapshot.bytes() == bytes);
    for (int round = 0; round < 5; ++round)
        QVERIFY(buffer.undo());
    QVERIFY(buffer.text() == start);
    QVERIFY(!buffer.canUndo());
}

void tst_TextBuffer::aLoadPeaksAtTheSizeOfItsText_data()
{
    QTest::addColumn<QString>("lineBreak");
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR") << "\r";
}

// The most memory a load of 64 MB on every core takes at once, over what was resident before
// it: the text, which lone breaks make longer, and its line-feed index, nothing more. The peak
// is reset first (clear_refs), as the benchmark of the load does.
void tst_TextBuffer::aLoadPeaksAtTheSizeOfItsText()
{
    if (!measuresItsOwnMemory())
        QSKIP("the sanitizers' shadow memory counts with the text's");
    QFETCH(QString, lineBreak);
    const std::string text = linesOf(64 * 1000 * 1000, 80, lineBreak.toStdString());
    malloc_trim(0);
    if (!(std::ofstream("/proc/self/clear_refs") << "5"))
        QSKIP("this kernel cannot reset the peak of a process");
    const long before = statusKilobytes("VmRSS:");
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    const double peak = double(statusKilobytes("VmHWM:") - before) * 1024 / double(buffer.size());
    QVERIFY2(peak <= 1.15, qPrintable(QString("a peak of %1 times the text").arg(peak, 0, 'f', 3)));
}

QTEST_GUILESS_MAIN(tst_TextBuffer)
#include "tst_textbuffer.moc"
