/*
 * Tests text search over a TextBuffer that may be split into many pieces: finding literals and
 * regular expressions, counting, Find Next and Find Previous, and Replace All. Answers are checked
 * against fixed tables of expected matches and against TextSearchModel, which runs PCRE2 over the
 * whole text in one string. The helpers at the top build random texts with CR LF, zero bytes,
 * bytes that are no UTF-8 and folding characters, edit them into pieces and draw random queries;
 * disagreement then runs one query through every road of TextSearch and names each answer that
 * differs from the model. Many tests repeat a check over piece sizes and Parallelism settings, so
 * that piece boundaries and span joins fall inside matches, characters and line breaks. Others
 * check that errors carry an offset and a reason, that Replace All is one undo step and changes
 * nothing when it fails or is cancelled, and that a ReplaceAll job leaves the text alone until its
 * commit.
 */
#include "childprocess.h"
#include "core/exception.h"
#include "core/replaceall.h"
#include "core/textbuffer.h"
#include "core/textcodec.h"
#include "core/textsearch.h"
#include "charactertables.h"
#include "literalfinder.h"
#include "piecesequence.h"
#include "regexprogram.h"
#include "regexscanner.h"
#include "testlength.h"
#include "textsearchmodel.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;
#include <sstream>
#include <string>
#include <sys/resource.h>

// Registers SearchError::Reason with Qt's meta-type system, so that a QTest data column can hold
// it, as the compile and replacement error tables do.
Q_DECLARE_METATYPE(SearchError::Reason)

namespace {

using Offset = TextBuffer::Offset;

// The set for most tests; randomQuery picks windows1252 instead for one query in four.
const TextCodec utf8("UTF-8");
// A single-byte set that is not the locale's (the tests run in the C locale).
const TextCodec windows1252("WINDOWS-1252");

// Built on the first call and shared by every later one, as a function-local static;
// findsALiteralAtEveryPlace takes its folding for the Windows-1252 needle.
const CharacterTables& westernTables()
{
    static const CharacterTables tables(windows1252);
    return tables;
}

std::string encodeUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Text as a session leaves it: words, both cases of a letter that is no ASCII, CR LF, lone CR
// and LF, zero bytes, bytes that are no UTF-8, the Kelvin sign and the long s (which fold to k
// and s) and now and then a long line.
std::string randomText(std::mt19937_64& random, std::size_t length)
{
    static const char* const parts[] = {"a", "b", "ab", "x", "c", "A", "B", " ", "_", "\r\n", "\r\n", "\r", "\n",
                                        "\xc3\xa9", "\xc3\x89", "\xff", "\xc3", std::string_view("\0", 1).data(), "7",
                                        "cat", "Cat ", ".", "\xce\xa3", "\xcf\x83", "\xcf\x82",
                                        "s", "K", "ask", "\xe2\x84\xaa", "\xc5\xbf", "\xe2\x84"};
    std::string text;
    // The text grows by whole parts, so it can end past `length` by up to one part plus one long
    // run.
    while (text.size() < length) {
        const std::size_t part = random() % std::size(parts);
        // Index 17 is the zero-byte entry. Read as a C string it is empty, so appending it through
        // the pointer would add nothing; the byte is appended by hand.
        if (part == 17)
            text += '\0';
        else
            text += parts[part];
        // About one part in 200 is followed by a run of up to 2999 'a's.
        if (random() % 200 == 0)
            text += std::string(random() % 3000, 'a');
    }
    return text;
}

// Edits that leave the text in many pieces, so that matches straddle them.
void editAtRandom(std::mt19937_64& random, TextBuffer& buffer, int edits)
{
    for (int i = 0; i < edits; ++i) {
        // A place from 0 to the size inclusive, so that an insertion can also land at the end.
        const Offset at = buffer.size() ? random() % (buffer.size() + 1) : 0;
        // One edit in three removes up to three bytes from that place. The others insert one to
        // six bytes of random text.
        if (random() % 3 == 0)
            buffer.remove(at, at + random() % 4);
        else
            buffer.insert(at, randomText(random, random() % 6 + 1));
    }
}

// One drawn query, with what the model needs to check it. For literal queries `regex` is never set
// and stays empty.
struct RandomQuery {
    SearchQuery query;
    bool utf8 = true;         // else the text is in Windows-1252
    std::string regex;        // the pattern as the model hands it to PCRE2
    std::string replacement;
    // Starts as a note on the escape expansion (kind 3 only) and ends as the whole description,
    // with the pattern in hex.
    std::string what;
};

// A piece of a pattern in two forms: as the user types it, and as the other side gets it. For
// escape tokens the second form is the bytes expandEscapes should give; for regex tokens it is the
// PCRE2 syntax handed to the model.
struct Token {
    const char* typed;
    const char* pcre;
};

// Kinds 0 to 3 (four in seven) draw a literal and kinds 4 to 6 a regular expression. Among
// literals, kind 1 always ignores case, kind 2 is always whole word and kind 3 is typed with
// escapes. Three queries in four read the text as UTF-8.
RandomQuery randomQuery(std::mt19937_64& random, const std::string& text)
{
    RandomQuery q;
    q.utf8 = random() % 4 != 0;
    const unsigned kind = unsigned(random() % 7);
    if (kind <= 3) {
        // A piece of the text, so that it is found, or a few bytes of its kind.
        if (!text.empty() && random() % 4 != 0) {
            // Three times in four the literal is a cut of one to seven bytes from the text itself,
            // so that it is found; substr shortens a cut that runs past the end.
            const std::size_t at = random() % text.size();
            q.query.pattern = text.substr(at, random() % 7 + 1);
        } else {
            // Otherwise one to three random parts, which may not occur in the text at all.
            q.query.pattern = randomText(random, random() % 3 + 1);
        }
        if (kind == 3) {
            // Typed with escape sequences, expanded as the dialog does.
            static const Token escapes[] = {{"a", "a"}, {"\\n", "\r\n"}, {"\\xff", "\xff"}, {"\\x00", "\0"},
                                            {"\\u00e9", "\xc3\xa9"}, {"\\r", "\r"}, {"\\\\", "\\"}, {"b", "b"}};
            // `typed` is what the dialog would get; `bytes` is what the test expects the expansion
            // to give, built token by token alongside it.
            std::string typed;
            std::string bytes;
            for (int i = int(random() % 3) + 1; i > 0; --i) {
                const Token& token = escapes[random() % std::size(escapes)];
                typed += token.typed;
                // The zero-byte token's second field reads as an empty C string, so for "\\x00" a
                // one-byte string holding the zero byte is appended instead. That token is the
                // only one whose field starts with a zero byte.
                bytes += token.pcre[0] == '\0' && std::string_view(token.typed) == "\\x00" ? std::string(1, '\0') : token.pcre;
            }
            q.query.pattern = expandEscapes(typed, encodeUtf8);
            // A mismatch only marks the description; the query goes on with the pattern as
            // expandEscapes gave it.
            q.what = "escaped " + typed + (q.query.pattern == bytes ? "" : " EXPANDED WRONG");
        }
        // Queries other than kind 1 match case three times in four.
        q.query.matchCase = kind != 1 && random() % 4 != 0;
        q.query.wholeWord = kind == 2;
        static const char* const replacements[] = {"", "Z", "\r\n", "\xc3\x89\xc3\xa9", "$0"};
        q.replacement = replacements[random() % std::size(replacements)];
    } else {
        // The typed form goes into the query and the second form into the model's pattern. They
        // differ only for \n, which the model gets as an explicit CR LF group.
        static const Token tokens[] = {
            {"a", "a"}, {"b+", "b+"}, {"\xc3\xa9", "\xc3\xa9"}, {".", "."}, {"\\n", "(?:\\r\\n)"}, {"[^a]", "[^a]"},
            {"(a|b)", "(a|b)"}, {"x*", "x*"}, {"^", "^"}, {"$", "$"}, {"\\R", "\\R"}, {"(?<=a)", "(?<=a)"},
            {"\\b", "\\b"}, {"\\w+", "\\w+"}, {"[a-c]{2,3}", "[a-c]{2,3}"}, {".*", ".*"}, {"\\s", "\\s"},
            {"c?", "c?"}, {"(?=b)", "(?=b)"}, {"[\\s\\S]{0,40}?b", "[\\s\\S]{0,40}?b"}, {"\\xff", "\\xff"},
            {"\\r", "\\r"}, {"[\\n]", "[\\n]"}, {"\\Qa.\\E", "\\Qa.\\E"}, {"(?<![ab])", "(?<![ab])"},
            {"cat", "cat"}, {"\\x00", "\\x00"}, {"a{3000}", "a{3000}"}};
        std::string typed;
        bool group = false;
        // One to four tokens are joined. `group` records whether "(a|b)" is among them, so that a
        // replacement naming group 1 is drawn only when group 1 exists.
        for (int i = int(random() % 4) + 1; i > 0; --i) {
            const Token& token = tokens[random() % std::size(tokens)];
            typed += token.typed;
            q.regex += token.pcre;
            group = group || std::string_view(token.typed) == "(a|b)";
        }
        q.query.pattern = typed;
        q.query.regularExpression = true;
        q.query.matchCase = random() % 3 != 0;
        q.query.wholeWord = random() % 4 == 0;
        static const char* const replacements[] = {"", "-", "[$0]", "$$\\n", "${0}x\\t", "\\\\"};
        // Half of the queries that have a group replace with "<$1>". The rest draw from the list,
        // whose "$$", "\\n", "${0}" and "\\\\" cover the template's escapes.
        q.replacement = group && random() % 2 ? "<$1>" : replacements[random() % std::size(replacements)];
    }
    // The pattern is printed in hex, so that zero bytes, CR and bytes that are no UTF-8 stay
    // readable in a failure message.
    std::ostringstream what;
    what << q.what << " pattern \"" << QByteArray::fromStdString(q.query.pattern).toHex().constData() << "\" ("
         << q.query.pattern.size() << " bytes) case " << q.query.matchCase << " word " << q.query.wholeWord
         << " regex " << q.query.regularExpression << " utf8 " << q.utf8;
    q.what = what.str();
    return q;
}

// For example, {0,4} and {5,7} give "0-4 5-7 ", with a trailing space that the table tests trim
// before comparing.
std::string matchesText(const std::vector<ByteSpan>& matches)
{
    std::string out;
    for (const ByteSpan& match : matches)
        out += std::to_string(match.from) + "-" + std::to_string(match.to) + " ";
    return out;
}

// For example "0-3 wrapped", or "none" when nothing was found.
std::string foundText(const std::optional<TextSearch::Found>& found)
{
    if (!found)
        return "none";
    return std::to_string(found->match.from) + "-" + std::to_string(found->match.to) + (found->wrapped ? " wrapped" : "");
}

// The model's Find Next: the first match from `from`, clamped to the text's end. Failing that, and
// only with wrap, the first match from the start, marked as wrapped.
std::optional<TextSearch::Found> modelNext(const TextSearchModel& model, const std::string& text, Offset from, bool wrap)
{
    if (const auto match = model.next(text, std::min<Offset>(from, text.size()), true))
        return TextSearch::Found{*match, false};
    if (wrap) {
        if (const auto match = model.next(text, 0, false))
            return TextSearch::Found{*match, true};
    }
    return std::nullopt;
}

std::optional<TextSearch::Found> modelPrevious(const TextSearchModel& model, const std::string& text, Offset before, bool wrap)
{
    before = std::min<Offset>(before, text.size());
    if (const auto match = model.previous(text, before))
        return TextSearch::Found{*match, false};
    // The wrap is tried only when `before` was short of the end; from the end, the first search
    // has already covered the whole text.
    if (wrap && before < text.size()) {
        if (const auto match = model.previous(text, text.size()))
            return TextSearch::Found{*match, true};
    }
    return std::nullopt;
}

// What TextSearch and the model disagree on for one query on the text of `buffer`; empty when
// they agree. Leaves the text as it was (Replace All is undone). The jobs run on one thread or
// several, cut into spans of a few bytes (so that the joins fall inside CR LF, inside
// characters, inside matches and at piece boundaries) or in the usual ones.
std::string disagreement(std::mt19937_64& random, TextBuffer& buffer, const RandomQuery& q)
{
    // The text is read once into one string. Every answer is checked against the model over it,
    // and the buffer's text is compared with it again after Replace All and undo.
    const std::string text = buffer.text();
    const TextCodec& codec = q.utf8 ? utf8 : windows1252;
    TextSearch search(q.query, codec);
    // A few dozen spans at most, as a pattern that runs into the matcher's limit does so in each;
    // drawn apart from `random`, so that the sessions' texts and queries stay what they were.
    std::mt19937_64 spread(std::hash<std::string>()(q.what) ^ text.size());
    // One query in three runs single. The rest run on one to three threads, with spans from 1 byte
    // up to size/2+8 (1 to 58 for a text of 100 bytes), so that span joins fall inside matches and
    // characters.
    const Parallelism parallelism = spread() % 3 == 0
        ? Parallelism::single()
        : Parallelism {unsigned(1 + spread() % 3), 1 + spread() % (text.size() / 2 + 8)};
    search.setParallelism(parallelism);
    const CharacterTables tables(codec);
    // Only Windows-1252 text gets the tables' PCRE2 form; UTF-8 text is matched with no tables.
    const TextSearchModel model(q.query, q.regex, q.utf8 ? nullptr : tables.pcre2());
    // Reached only when TextSearch's constructor did not throw, so a pattern the model refuses is
    // reported rather than skipped.
    if (!model.compiled())
        return "the model's pattern does not compile";
    const auto expected = model.all(text);
    std::ostringstream out;
    const Offset size = text.size();
    // The limit size+1 takes in an empty match at the very end. The probes below expect matchesIn
    // to keep the matches that start before its upper bound, and a limit of size would drop that
    // one.
    if (search.count(buffer) != expected.size())
        out << "count " << search.count(buffer) << " != " << expected.size() << ": " << matchesText(search.matchesIn(buffer, 0, size + 1)) << "!= " << matchesText(expected) << "; ";
    // The same count must come from a snapshot of the whole buffer too.
    if (search.count(buffer.snapshot(0, buffer.size())) != expected.size())
        out << "count on a snapshot differs; ";
    if (search.matchesIn(buffer, 0, size + 1) != expected)
        out << "matchesIn over the whole text " << matchesText(search.matchesIn(buffer, 0, size + 1)) << "!= "
            << matchesText(expected) << "; ";
    // The count that also tells how many matches come before a place, one a probe; the place
    // drawn apart too.
    const Offset mark = spread() % (size + 2);
    // `mark` runs from 0 to size+1, so a place past every match is drawn too. `ahead` is how many
    // expected matches start before it.
    const auto ahead = Offset(std::count_if(expected.begin(), expected.end(), [mark](const ByteSpan& match) { return match.from < mark; }));
    // tally gives the total and the number before the mark in one call.
    if (const auto tally = search.tally(buffer.snapshot(0, size), mark); tally != TextSearch::Tally {expected.size(), ahead})
        out << "tally before " << mark << " " << tally.total << ", " << tally.before << " != " << expected.size() << ", " << ahead << "; ";
    // Four probes. Each starts at a random place (one past the end at most) and covers up to 199
    // bytes, with and without wrap.
    for (int probe = 0; probe < 4; ++probe) {
        const Offset from = random() % (size + 2);
        const Offset to = from + random() % 200;
        std::vector<ByteSpan> inRange;
        // The model's matches from `from` (clamped to the end) that start before `to`: what
        // matchesIn is expected to return.
        for (const ByteSpan& match : model.all(text, std::min(from, size))) {
            if (match.from >= to)
                break;
            inRange.push_back(match);
        }
        if (search.matchesIn(buffer, from, to) != inRange)
            out << "matchesIn(" << from << ", " << to << ") " << matchesText(search.matchesIn(buffer, from, to))
                << "!= " << matchesText(inRange) << "; ";
        const bool wrap = random() % 2;
        const auto next = search.findNext(buffer, from, wrap);
        if (next != modelNext(model, text, from, wrap))
            out << "findNext(" << from << ", " << wrap << ") " << foundText(next) << " != "
                << foundText(modelNext(model, text, from, wrap)) << "; ";
        const auto previous = search.findPrevious(buffer, from, wrap);
        if (previous != modelPrevious(model, text, from, wrap))
            out << "findPrevious(" << from << ", " << wrap << ") " << foundText(previous) << " != "
                << foundText(modelPrevious(model, text, from, wrap)) << "; ";
    }
    // Replace All in the whole text or in a range of it, then undone and redone.
    Offset from = 0;
    Offset to = size;
    // Half of the time, when the text is not empty, a range inside it; otherwise the whole text.
    if (random() % 2 && size > 0) {
        from = random() % size;
        to = from + random() % (size - from + 1);
    }
    Offset expectedCount = 0;
    // The model's text after replacing in the same range, and its count through the pointer.
    const std::string replaced = model.replaced(text, q.replacement, from, to, &expectedCount);
    // The selection the undo must give back; from+1 makes it differ from the range itself.
    const TextSelection before{from + 1, to};
    // Whether undo was already possible before, to tell whether a Replace All that found nothing
    // added a step.
    const bool couldUndo = buffer.canUndo();
    const Offset count = search.replaceAll(buffer, q.replacement, from, to, before);
    if (count != expectedCount)
        out << "replaceAll(" << from << ", " << to << ") counted " << count << " != " << expectedCount << "; ";
    if (buffer.text() != replaced) {
        const std::string got = buffer.text();
        // `at` is the first byte where the two texts part. The report shows 24 bytes in hex, from
        // 8 before it.
        std::size_t at = 0;
        while (at < got.size() && at < replaced.size() && got[at] == replaced[at])
            ++at;
        const std::size_t around = at > 8 ? at - 8 : 0;
        out << "replaceAll(" << from << ", " << to << ") differs at " << at << ": "
            << QByteArray::fromStdString(got.substr(around, 24)).toHex().constData() << " != "
            << QByteArray::fromStdString(replaced.substr(around, 24)).toHex().constData() << "; ";
    }
    // Only a Replace All that changed the text is undone, checked, redone and undone again. That
    // leaves the buffer as it came in, for the next query of the session.
    if (buffer.text() != text) {
        const auto undone = buffer.undo();
        if (buffer.text() != text)
            out << "undo of replaceAll does not give the text back; ";
        if (!undone || undone->selection != before)
            out << "undo of replaceAll does not give the selection back; ";
        buffer.redo();
        if (buffer.text() != replaced)
            out << "redo of replaceAll differs; ";
        buffer.undo();
    } else if (buffer.canUndo() != couldUndo && count == 0) {
        // A replacement that gives each match back, such as "$0", leaves the text as it was yet
        // counts matches, so this check is kept to a count of zero.
        out << "a Replace All that found nothing left an undo step; ";
    }
    if (out.str().empty())
        return {};
    // The report leads with the threads and span size, which come from the `spread` stream and not
    // from the seed's.
    return "on " + std::to_string(parallelism.threads) + " threads in spans of " + std::to_string(parallelism.spanSize)
        + " bytes: " + out.str();
}

// One session per seed: a short random text is loaded, edited up to 59 times, then eight queries
// run in turn on the same buffer. The first query that disagrees or throws ends the session with
// the seed and query number, which is enough to repeat it. An empty string means all eight agreed.
QString runSearchSession(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(randomText(random, random() % 400)));
    editAtRandom(random, buffer, int(random() % 60));
    for (int i = 0; i < 8; ++i) {
        const RandomQuery q = randomQuery(random, buffer.text());
        std::string problem;
        // A std::exception from the search or the model fails the session too, named with its
        // message.
        try {
            problem = disagreement(random, buffer, q);
        } catch (const std::exception& e) {
            problem = std::string("threw ") + e.what();
        }
        if (!problem.empty())
            return QString("seed %1, query %2, %3: %4")
                .arg(seed).arg(i).arg(QString::fromStdString(q.what), QString::fromStdString(problem));
    }
    return {};
}

// Every match in the buffer; the limit size+1 takes in an empty match at the end.
std::vector<ByteSpan> allMatches(const TextSearch& search, const TextBuffer& buffer)
{
    return search.matchesIn(buffer, 0, buffer.size() + 1);
}

// A buffer holding `text` in pieces of `pieceSize` bytes, typed one after another.
void fillInPieces(TextBuffer& buffer, const std::string& text, std::size_t pieceSize)
{
    // Starts from an empty loaded text, so that every byte arrives by insert.
    buffer.takeLoaded(TextBuffer::fromBytes(""));
    // A size of 0 means the whole text in one insert.
    if (pieceSize == 0)
        pieceSize = text.size();
    // Walks back from the end and inserts each piece at 0. For example, "abcde" in pieces of 2
    // goes in as "de", then "bc", then "a". An empty text inserts nothing.
    for (std::size_t at = text.size(); at > 0;) {
        const std::size_t from = at > pieceSize ? at - pieceSize : 0;
        buffer.insert(0, std::string_view(text).substr(from, at - from));
        at = from;
    }
}

} // namespace

// Each private slot is one QTest test function; a slot ending in _data fills the rows for the slot
// of the same name.
class tst_TextSearch : public QObject {
    Q_OBJECT

private slots:
    void replaceAllMovesTheCaretWithTheText_data();
    void replaceAllMovesTheCaretWithTheText();
    void agreesWithAPlainSearch();
    void findsALiteralAtEveryPlace();
    void expandsEscapeSequences_data();
    void expandsEscapeSequences();
    void findsWhatAPlainReadingFinds_data();
    void findsWhatAPlainReadingFinds();
    void findsWholeWordsWherePcre2sBoundariesAre_data();
    void findsWholeWordsWherePcre2sBoundariesAre();
    void foldsTheKelvinSignAndTheLongSAnywhere();
    void followsTheTextsSet_data();
    void followsTheTextsSet();
    void tablesAgreeWithPcre2sForAscii();
    void findsOnEveryCoreWhatOneThreadFinds_data();
    void findsOnEveryCoreWhatOneThreadFinds();
    void findsTheSameInAnyPieces_data();
    void findsTheSameInAnyPieces();
    void namesWhereAPatternFailsToCompile_data();
    void namesWhereAPatternFailsToCompile();
    void stopsAtTheMatchLimitAndChangesNothing();
    void replacesWithGroupsAsOneUndoStep();
    void replacesOneMatchSeenInTheWholeText();
    void replacesInASelectionSeenInTheWholeText_data();
    void replacesInASelectionSeenInTheWholeText();
    void keepsEveryLineBreakWhole_data();
    void keepsEveryLineBreakWhole();
    void refusesAMalformedReplacement_data();
    void refusesAMalformedReplacement();
    void refusesAReplaceAllBeyondMemoryBeforeTakingIt_data();
    void refusesAReplaceAllBeyondMemoryBeforeTakingIt();
    void replaceAllGrowsTheTextManyTimesOver_data();
    void replaceAllGrowsTheTextManyTimesOver();
    void replaceAllIndexesTheLinesItMakes_data();
    void replaceAllIndexesTheLinesItMakes();
    void wrapsAndSaysSo();
    void countsOnASnapshotWhileTheTextChanges();
    void replaceAllMakesItsTextApartUntilItsCommit();
    void replaceAllRefusesATextThatChangedMeanwhile();
    void countIsCancelledAndReportsProgress();
    void aScanOfDenseMatchesHearsOfACancelWithinASubject();
};

void tst_TextSearch::agreesWithAPlainSearch()
{
    // Runs seeds 1 to testLength(150), or only the seed QUILLSTONE_SEED names when it is set; a
    // value that reads as 0 falls back to seed 1. The first failing session fails the test with
    // its report.
    const std::uint64_t first = qEnvironmentVariableIntValue("QUILLSTONE_SEED") ? qEnvironmentVariableIntValue("QUILLSTONE_SEED") : 1;
    const std::uint64_t last = qEnvironmentVariableIsSet("QUILLSTONE_SEED") ? first : testLength(150);
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        const QString problem = runSearchSession(seed);
        if (!problem.isEmpty())
            QFAIL(qPrintable(problem));
    }
}

// The sixteen-at-a-time scan against the obvious one: needles of every length at every place
// of a haystack full of near misses (first and last byte right, a middle one wrong).
void tst_TextSearch::findsALiteralAtEveryPlace()
{
    // Needles of 1 to 20 bytes: 'a' first, 'z' last and 'n' between, so length 1 leaves just "z".
    // Near misses change the middle byte to 'm', keeping the first and last bytes right.
    for (std::size_t length = 1; length <= 20; ++length) {
        std::string needle(length, 'n');
        needle.front() = 'a';
        needle.back() = 'z';
        std::string nearMiss = needle;
        if (length > 2)
            nearMiss[length / 2] = 'm';
        for (std::size_t place = 0; place < 70; ++place) {
            std::string haystack;
            // With one or two bytes there is no middle to change, so the haystack is all 'a'. It
            // is at least 90 bytes long, so place plus length always fits (69 + 20 = 89).
            while (haystack.size() < 90)
                haystack += length > 2 ? nearMiss : std::string("a");
            haystack.replace(place, length, needle);
            const char* found = findLiteral(haystack.data(), haystack.data() + haystack.size(), needle);
            // std::string::find is the obvious scan the fast one is held to.
            const std::size_t expected = haystack.find(needle);
            QCOMPARE(found ? std::size_t(found - haystack.data()) : std::string::npos, expected);
            // Cut short so that the needle no longer fits.
            const char* cut = findLiteral(haystack.data(), haystack.data() + expected + length - 1, needle);
            // The end is one byte short of the first occurrence's end. For example, a needle of 5
            // at 10 cuts the haystack at 14, and find over those 14 bytes must give the same
            // answer.
            QCOMPARE(cut ? std::size_t(cut - haystack.data()) : std::string::npos,
                     std::string_view(haystack).substr(0, expected + length - 1).find(needle));
            // Ignoring case: the needle in capitals, its near misses in small letters and in
            // the bytes that differ from a letter by the case bit alone ('@' and 'A', '`' and 'a').
            std::string folded = haystack;
            // Inside the placed needle each small letter becomes its capital. Outside, every 'a'
            // becomes '@' or '`' by odd or even place. No small 'a' is left to begin a caseless
            // match elsewhere, so the answer must be `place`.
            for (std::size_t i = 0; i < folded.size(); ++i) {
                if (i >= place && i < place + length)
                    folded[i] = char(folded[i] - 'a' + 'A');
                else if (folded[i] == 'a')
                    folded[i] = i % 2 ? '@' : '`';
            }
            const FoldedNeedle lowered(needle, ByteFolding::ascii());
            const char* foldedFound = findFoldedLiteral(folded.data(), folded.data() + folded.size(), lowered);
            QCOMPARE(foldedFound ? std::size_t(foldedFound - folded.data()) : std::string::npos, place);
            // Windows-1252's ÿ and Ÿ differ in two bits, so each is looked for on its own: the
            // needle's ends in one case, the text's in the other.
            std::string western = folded;
            std::string westernNeedle = needle;
            // In the text, the needle's capital ends become 0x9F and every remaining small a or z
            // becomes 0xFF; the needle's own ends become 0xFF. Only a folding through the set's
            // tables pairs the two bytes, so the test expects `place` again.
            const auto swapY = [](char& c) { c = c == 'A' ? '\x9f' : c == 'Z' ? '\x9f' : c == 'a' ? '\xff' : c == 'z' ? '\xff' : c; };
            for (char& c : western)
                swapY(c);
            for (char& c : westernNeedle)
                c = c == 'a' || c == 'z' ? '\xff' : c;
            const FoldedNeedle western1252(westernNeedle, westernTables().folding());
            const char* westernFound = findFoldedLiteral(western.data(), western.data() + western.size(), western1252);
            QCOMPARE(westernFound ? std::size_t(westernFound - western.data()) : std::string::npos, place);
        }
    }
}

void tst_TextSearch::expandsEscapeSequences_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("errorAt");  // -1: none
    // \n expands to CR LF, the line break this program's texts use.
    QTest::newRow("line break is CR LF") << QByteArray("a\\nb") << "UTF-8" << QByteArray("a\r\nb") << -1;
    QTest::newRow("tab, CR, backslash") << QByteArray("\\t\\r\\\\n") << "UTF-8" << QByteArray("\t\r\\n") << -1;
    QTest::newRow("raw bytes") << QByteArray("\\x00\\xFF\\xc3") << "UTF-8" << QByteArray("\0\xff\xc3", 3) << -1;
    QTest::newRow("code point in UTF-8") << QByteArray("\\u00e9\\u20AC") << "UTF-8" << QByteArray("\xc3\xa9\xe2\x82\xac") << -1;
    QTest::newRow("code point in Latin-1") << QByteArray("\\u00e9") << "ISO-8859-1" << QByteArray("\xe9") << -1;
    QTest::newRow("code point in Windows-1251") << QByteArray("\\u0416\\u0436") << "WINDOWS-1251" << QByteArray("\xc6\xe6") << -1;
    // A backslash before any other letter, or at the end, is kept as typed.
    QTest::newRow("other escapes stay") << QByteArray("C:\\path\\") << "UTF-8" << QByteArray("C:\\path\\") << -1;
    // Fails at 2, where the short \x starts.
    QTest::newRow("short \\x") << QByteArray("ab\\x4") << "UTF-8" << QByteArray() << 2;
    QTest::newRow("\\u without digits") << QByteArray("\\u12g4") << "UTF-8" << QByteArray() << 0;
    QTest::newRow("\\u of half a surrogate pair") << QByteArray("a\\uD800") << "UTF-8" << QByteArray() << 1;
    QTest::newRow("\\u of its other half") << QByteArray("\\udfff") << "UTF-8" << QByteArray() << 0;
}

void tst_TextSearch::expandsEscapeSequences()
{
    QFETCH(QByteArray, typed);
    QFETCH(QString, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, errorAt);
    const TextCodec codec(charset.toStdString());
    try {
        const std::string expanded = expandEscapes(typed.toStdString(), codec);
        // Reaching this line means no error was thrown, which only rows with -1 allow.
        QCOMPARE(errorAt, -1);
        QCOMPARE(QByteArray::fromStdString(expanded), bytes);
    } catch (const SearchError& error) {
        QVERIFY2(errorAt >= 0, error.what());
        // An error without an offset reads as 99, which no row expects, so it fails the
        // comparison.
        QCOMPARE(int(error.offset().value_or(99)), errorAt);
    }
}

void tst_TextSearch::findsWhatAPlainReadingFinds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("flags");  // c: ignore case, w: whole word, r: regex, 8: single-byte set
    QTest::addColumn<QString>("matches");
    QTest::newRow("CR LF in a literal") << QByteArray("a\r\nb a\nb") << QByteArray("a\r\nb") << "" << "0-4";
    QTest::newRow("\\n in a regex is CR LF") << QByteArray("a\r\nb a\nb") << QByteArray("a\\nb") << "r" << "0-4";
    QTest::newRow("\\R") << QByteArray("a\r\nb") << QByteArray("a\\Rb") << "r" << "0-4";
    QTest::newRow("^ and $ at CR LF") << QByteArray("a\r\nb\r\nc") << QByteArray("^b$") << "r" << "3-4";
    QTest::newRow("dot stops at CR LF") << QByteArray("ab\r\ncd") << QByteArray(".+") << "r" << "0-2 4-6";
    // x* gives an empty match at 0, takes the x at 1-2, then keeps an empty match at 2 right after
    // it and another at the end.
    QTest::newRow("empty matches as Perl") << QByteArray("axb") << QByteArray("x*") << "r" << "0-0 1-2 2-2 3-3";
    QTest::newRow("zero byte") << QByteArray("a\0b\0", 4) << QByteArray("\0", 1) << "" << "1-2 3-4";
    QTest::newRow("byte that is no UTF-8") << QByteArray("a\xff\xc3\xa9\xff") << QByteArray("\xff") << "" << "1-2 4-5";
    QTest::newRow("no UTF-8 byte, ignoring case") << QByteArray("A\xff" "a\xff") << QByteArray("a\xff") << "c" << "0-2 2-4";
    QTest::newRow("regex skips what is no UTF-8") << QByteArray("\xff\xc3\xa9") << QByteArray(".") << "r" << "1-3";
    QTest::newRow("non-ASCII case") << QByteArray("\xc3\x89 \xc3\xa9") << QByteArray("\xc3\xa9") << "c" << "0-2 3-5";
    QTest::newRow("final sigma folds") << QByteArray("\xce\xa3\xce\x91\xce\xa3 \xcf\x83\xce\xb1\xcf\x82")
                                       << QByteArray("\xcf\x83\xce\xb1\xcf\x83") << "c" << "0-6 7-13";
    QTest::newRow("case matters") << QByteArray("\xc3\x89 \xc3\xa9") << QByteArray("\xc3\xa9") << "" << "3-5";
    // Only "cat" at 0 and at 16 ("cat.") stand alone. "concat" has letters before, and "cat_"
    // fails because '_' is a word character.
    QTest::newRow("whole word") << QByteArray("cat concat cat_ cat.") << QByteArray("cat") << "w" << "0-3 16-19";
    QTest::newRow("whole word, letters beyond ASCII") << QByteArray("caf\xc3\xa9 cafe") << QByteArray("caf") << "w" << "";
    QTest::newRow("whole word starting with a sign") << QByteArray("a-b -b") << QByteArray("-b") << "w" << "1-3 4-6";
    QTest::newRow("whole word regex") << QByteArray("ab abc ab") << QByteArray("ab|abc") << "rw" << "0-2 3-6 7-9";
    // In a single-byte set each byte is a character, so a two-byte UTF-8 sequence gives two dot
    // matches.
    QTest::newRow("single-byte set: a byte a character") << QByteArray("\xc3\xa9") << QByteArray(".") << "r8" << "0-1 1-2";
    QTest::newRow("single-byte set ignoring case") << QByteArray("ABC abc") << QByteArray("abc") << "c8" << "0-3 4-7";
    QTest::newRow("lookbehind") << QByteArray("ab xb") << QByteArray("(?<=a)b") << "r" << "1-2";
    QTest::newRow("Kelvin sign and long s ignoring case") << QByteArray("sk S\xe2\x84\xaa \xc5\xbfk \xc5\xbf\xe2\x84\xaa")
                                                         << QByteArray("sk") << "c" << "0-2 3-7 8-11 12-17";
    QTest::newRow("long s ends a match") << QByteArray("as\xc5\xbf ss") << QByteArray("SS") << "c" << "1-4 5-7";
    QTest::newRow("Kelvin sign before the first folded match") << QByteArray("\xe2\x84\xaa" "a kA") << QByteArray("ka") << "c" << "0-4 5-7";
    QTest::newRow("Kelvin sign's bytes cut short") << QByteArray("\xe2\x84k \x84\xaak") << QByteArray("k") << "c" << "2-3 6-7";
    QTest::newRow("Kelvin sign when case matters") << QByteArray("\xe2\x84\xaa k") << QByteArray("k") << "" << "4-5";
    QTest::newRow("Kelvin sign, whole word") << QByteArray("\xe2\x84\xaa" "a ka kab") << QByteArray("ka") << "cw" << "0-4 5-7";
    QTest::newRow("long s, single-byte set") << QByteArray("\xc5\xbf s") << QByteArray("s") << "c8" << "3-4";
    // Matches do not overlap: "aaaa" gives 0-2 and 2-4, and not 1-3.
    QTest::newRow("overlapping literal") << QByteArray("aaaa") << QByteArray("aa") << "" << "0-2 2-4";
}

void tst_TextSearch::findsWhatAPlainReadingFinds()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QString, flags);
    QFETCH(QString, matches);
    // The fields go in as pattern, match case, whole word and regular expression; 'c' turns
    // matching case off.
    SearchQuery query{pattern.toStdString(), !flags.contains('c'), flags.contains('w'), flags.contains('r')};
    const TextSearch search(query, flags.contains('8') ? windows1252 : utf8);
    // In one block, and in pieces of one and two bytes.
    for (const std::size_t pieceSize : {std::size_t(0), std::size_t(1), std::size_t(2)}) {
        TextBuffer buffer;
        fillInPieces(buffer, text.toStdString(), pieceSize);
        QCOMPARE(QByteArray::fromStdString(buffer.text()), text);
        // matchesText's trailing space is trimmed before comparing with the row.
        QCOMPARE(QString::fromStdString(matchesText(allMatches(search, buffer))).trimmed(), matches);
        // An empty row means no match; splitting an empty string would give one entry, not zero.
        QCOMPARE(search.count(buffer), Offset(matches.isEmpty() ? 0 : matches.split(' ').size()));
    }
}

void tst_TextSearch::findsWholeWordsWherePcre2sBoundariesAre_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("flags");  // c: ignore case, 8: Windows-1252
    QTest::addColumn<QString>("matches");
    QTest::newRow("at the text's start and end") << QByteArray("cat concat cat") << QByteArray("cat") << "" << "0-3 11-14";
    QTest::newRow("a letter beyond ASCII beside") << QByteArray("\xc3\xa9" "cat cat\xc3\xa9 cat") << QByteArray("cat") << "" << "12-15";
    QTest::newRow("a sign beyond ASCII beside") << QByteArray("\xe2\x82\xac" "cat cat\xe2\x82\xac") << QByteArray("cat") << "" << "3-6 7-10";
    // Digits and '_' are word characters, so only the last "cat" (20-23) stands alone.
    QTest::newRow("digits and underscore") << QByteArray("1cat cat_ _cat cat2 cat") << QByteArray("cat") << "" << "20-23";
    QTest::newRow("a digit beyond ASCII") << QByteArray("\xd9\xa3" "cat cat") << QByteArray("cat") << "" << "6-9";
    // Every other candidate "aa" inside "aaa" or "aaaa" touches another 'a', so only the two pairs
    // that stand alone are whole words.
    QTest::newRow("candidates that overlap") << QByteArray("aaa aa a aaaa aa") << QByteArray("aa") << "" << "4-6 14-16";
    // The candidate at 1 has 'b' before it; the one at 3 starts after '-' and ends at the text's
    // end.
    QTest::newRow("a whole one inside a candidate that is not") << QByteArray("ba-a-a") << QByteArray("a-a") << "" << "3-6";
    QTest::newRow("a needle of signs and letters") << QByteArray("a-b -b--b") << QByteArray("-b") << "" << "1-3 4-6 7-9";
    QTest::newRow("line breaks beside") << QByteArray("cat\r\ncat\rcat\n") << QByteArray("cat") << "" << "0-3 5-8 9-12";
    QTest::newRow("bytes that are no UTF-8 beside") << QByteArray("\xff" "cat\xff \xc3" "cat \x84" "cat") << QByteArray("cat") << ""
                                                    << "1-4 7-10 12-15";
    QTest::newRow("a needle that is no UTF-8") << QByteArray("ba\xff a\xff \xc3\xa9" "a\xff") << QByteArray("a\xff") << "" << "4-6 9-11";
    QTest::newRow("a needle beyond ASCII") << QByteArray("x\xc3\xa9" "a \xc3\xa9" "a \xc3\xa9" "a\xc3\xa9 \xc3\xa9" "a")
                                           << QByteArray("\xc3\xa9" "a") << "" << "5-8 15-18";
    QTest::newRow("Cyrillic words") << QByteArray("\xd0\xba\xd0\xbe\xd1\x82 \xd0\xba\xd0\xbe\xd1\x82\xd0\xb8\xd0\xba \xd0\xba\xd0\xbe\xd1\x82")
                                    << QByteArray("\xd0\xba\xd0\xbe\xd1\x82") << "" << "0-6 18-24";
    QTest::newRow("CJK beside") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac" "cat cat") << QByteArray("cat") << "" << "10-13";
    QTest::newRow("a combining mark after") << QByteArray("cat\xcc\x81 cat") << QByteArray("cat") << "" << "0-3 6-9";
    QTest::newRow("the Kelvin sign beside, case matters") << QByteArray("\xe2\x84\xaa" "cat cat") << QByteArray("cat") << "" << "7-10";
    QTest::newRow("ignoring case") << QByteArray("CAT Cat cats xcAt cAt") << QByteArray("cat") << "c" << "0-3 4-7 18-21";
    QTest::newRow("ignoring case, the long s") << QByteArray("x\xc5\xbfk \xc5\xbfk") << QByteArray("sk") << "c" << "5-8";
    QTest::newRow("ignoring case beyond ASCII") << QByteArray("\xc3\x89" "a x\xc3\xa9" "a \xc3\xa9" "A") << QByteArray("\xc3\xa9" "a") << "c"
                                                << "0-3 9-12";
    QTest::newRow("Windows-1252 letters beside") << QByteArray("\xe9" "cat cat\xdf cat") << QByteArray("cat") << "8" << "10-13";
    QTest::newRow("Windows-1252 byte with no character") << QByteArray("\x81" "cat\x81") << QByteArray("cat") << "8" << "1-4";
    QTest::newRow("Windows-1252 ignoring case") << QByteArray("CAT \xc9" "cat Cat") << QByteArray("cat") << "c8" << "0-3 9-12";
}

// Whole words found by the literal scan start and end where PCRE2's whole-word pattern over the
// text in one piece has them, in pieces of a byte or two (a neighbour's bytes in other pieces)
// and in spans of a byte or a few on several threads.
void tst_TextSearch::findsWholeWordsWherePcre2sBoundariesAre()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QString, flags);
    QFETCH(QString, matches);
    const bool singleByte = flags.contains('8');
    // Whole word, not a regular expression; 'c' turns matching case off, '8' picks Windows-1252.
    const SearchQuery query{pattern.toStdString(), !flags.contains('c'), true, false};
    const CharacterTables tables(windows1252);
    // The row is checked against PCRE2's whole-word answer first, so the table cannot drift from
    // what PCRE2 finds.
    const TextSearchModel model(query, {}, singleByte ? tables.pcre2() : nullptr);
    QVERIFY(model.compiled());
    QCOMPARE(QString::fromStdString(matchesText(model.all(text.toStdString()))).trimmed(), matches);
    TextSearch search(query, singleByte ? windows1252 : utf8);
    // One thread, spans of one byte on three threads, and spans of five bytes on two.
    for (const Parallelism parallelism : {Parallelism::single(), Parallelism{3, 1}, Parallelism{2, 5}}) {
        search.setParallelism(parallelism);
        for (const std::size_t pieceSize : {std::size_t(0), std::size_t(1), std::size_t(2)}) {
            TextBuffer buffer;
            fillInPieces(buffer, text.toStdString(), pieceSize);
            const std::vector<ByteSpan> found = allMatches(search, buffer);
            QCOMPARE(QString::fromStdString(matchesText(found)).trimmed(), matches);
            QCOMPARE(search.count(buffer), Offset(found.size()));
            std::vector<ByteSpan> forwards;
            // Find Next, chained from each match's end, must walk the same list.
            for (auto next = search.findNext(buffer, 0, false); next; next = search.findNext(buffer, next->match.to, false))
                forwards.push_back(next->match);
            QVERIFY(forwards == found);
            std::vector<ByteSpan> backwards;
            // Find Previous, chained from each match's start, must walk the same list backwards.
            for (auto previous = search.findPrevious(buffer, buffer.size(), false); previous;
                 previous = search.findPrevious(buffer, previous->match.from, false))
                backwards.push_back(previous->match);
            QVERIFY(std::equal(backwards.rbegin(), backwards.rend(), found.begin(), found.end()));
            // Replace All counts the same matches; the buffer is thrown away afterwards.
            QCOMPARE(search.replaceAll(buffer, "_"), Offset(found.size()));
        }
    }
}

// A caseless literal with k or s in a long text where the Kelvin sign and the long s turn up
// now and then, in pieces of any size: each road finds what the regular expression finds.
void tst_TextSearch::foldsTheKelvinSignAndTheLongSAnywhere()
{
    // A fixed seed, so that the text is the same on every run.
    std::mt19937_64 random(7);
    std::string text;
    static const char* const parts[] = {"ask ", "Sky ", "as", "k", "s", "\xe2\x84\xaa", "\xc5\xbf", "\xc3\xa9"};
    // Matches close together, runs without one, and in the middle one longer than the stretch
    // Find Previous looks back at first. Every match is walked back over one by one, which costs
    // the square of how close they lie: the text is kept short.
    constexpr std::size_t longRun = 70000;
    const auto addParts = [&](std::size_t until) {
        while (text.size() < until) {
            // One part in 50 is one of the last three entries (the two folding characters and one
            // more); the rest come from the first five.
            text += random() % 50 == 0 ? parts[5 + random() % 3] : parts[random() % 5];
            // About one part in 1000 is followed by a run of up to 6999 'x's.
            if (random() % 1000 == 0)
                text += std::string(random() % 7000, 'x');
        }
    };
    // About testLength(6000) bytes before the long run of 'x', and about as many after it, since
    // the second call fills up to twice that plus the run.
    addParts(testLength(6000));
    text += std::string(longRun, 'x');
    addParts(2 * testLength(6000) + longRun);
    // Every pattern is searched ignoring case, so "ASK" and "K S" must also find small letters and
    // the folding characters.
    for (const char* const pattern : {"sk", "ASK", "k", "K S"}) {
        const TextSearch search(SearchQuery{pattern, false, false, false}, utf8);
        // The same pattern as a regular expression is the reference; none of these patterns holds
        // a sign special to PCRE2.
        const TextSearch reference(SearchQuery{pattern, false, false, true}, utf8);
        TextBuffer whole;
        whole.takeLoaded(TextBuffer::fromBytes(text));
        const auto expected = allMatches(reference, whole);
        QVERIFY(!expected.empty());
        // The reference's Replace All on the whole text gives the text that Replace All on every
        // split must match.
        reference.replaceAll(whole, "_");
        const std::string replaced = whole.text();
        for (const std::size_t pieceSize : {std::size_t(0), std::size_t(7), std::size_t(4093), std::size_t(70000)}) {
            TextBuffer pieces;
            fillInPieces(pieces, text, pieceSize);
            QVERIFY2(allMatches(search, pieces) == expected, pattern);
            QCOMPARE(search.count(pieces), Offset(expected.size()));
            // Going back from the end, match by match.
            std::vector<ByteSpan> backwards;
            for (auto found = search.findPrevious(pieces, pieces.size(), false); found;
                 found = search.findPrevious(pieces, found->match.from, false))
                backwards.push_back(found->match);
            QVERIFY2(std::equal(backwards.rbegin(), backwards.rend(), expected.begin(), expected.end()), pattern);
            // A start between 1000 and 1999 bytes in.
            const Offset from = 1000 + random() % 1000;
            QVERIFY(search.findNext(pieces, from, false) == reference.findNext(pieces, from, false));
            // Replace All on the pieces must count the reference's matches and give its text.
            QCOMPARE(search.replaceAll(pieces, "_"), Offset(expected.size()));
            QVERIFY2(pieces.text() == replaced, pattern);
        }
    }
}

void tst_TextSearch::followsTheTextsSet_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("flags");  // c: ignore case, w: whole word, r: regex
    QTest::addColumn<QString>("matches");
    QTest::addColumn<QString>("replaced");  // every match replaced by "_"
    QTest::newRow("1251 ignoring case") << "WINDOWS-1251" << u"Жук жук ЖУК"_s << u"жук"_s << "c" << "0-3 4-7 8-11" << "_ _ _";
    QTest::newRow("1251 case matters") << "WINDOWS-1251" << u"Жук жук"_s << u"Жук"_s << "" << "0-3" << u"_ жук"_s;
    QTest::newRow("1251 regex ignoring case") << "WINDOWS-1251" << u"Жук жук"_s << u"ж."_s << "rc" << "0-2 4-6" << u"_к _к"_s;
    QTest::newRow("1251 whole word") << "WINDOWS-1251" << u"кот котик кот"_s << u"кот"_s << "w" << "0-3 10-13" << u"_ котик _"_s;
    QTest::newRow("1251 whole word ignoring case") << "WINDOWS-1251" << u"Кот котик КОТ"_s << u"кот"_s << "wc" << "0-3 10-13" << u"_ котик _"_s;
    QTest::newRow("1251 letters are \\w") << "WINDOWS-1251" << u"Ёж, ёлка"_s << u"\\w+"_s << "r" << "0-2 4-8" << "_, _";
    QTest::newRow("1251 classes") << "WINDOWS-1251" << u"aЯя1"_s << u"[[:upper:]]"_s << "r" << "1-2" << u"a_я1"_s;
    QTest::newRow("1252 ignoring case") << "WINDOWS-1252" << u"Äpfel äpfel ÄPFEL"_s << u"äPFEL"_s << "c" << "0-5 6-11 12-17" << "_ _ _";
    QTest::newRow("1252 regex ignoring case") << "WINDOWS-1252" << u"Öl öl"_s << u"^öl|öl$"_s << "rc" << "0-2 3-5" << "_ _";
    QTest::newRow("1252 whole word") << "WINDOWS-1252" << u"Grüße Grüßen"_s << u"Grüße"_s << "w" << "0-5" << u"_ Grüßen"_s;
    const QString noCharacter(QChar(0xDC81));  // the byte 0x81, which is none in Windows-1252
    QTest::newRow("1252 byte with no character") << "WINDOWS-1252" << noCharacter + noCharacter + "a" << noCharacter
                                                 << "c" << "0-1 1-2" << "__a";
    QTest::newRow("1253 final sigma folds") << "WINDOWS-1253" << u"ΣΑΣ σας σασ"_s << u"σας"_s << "c" << "0-3 4-7 8-11" << "_ _ _";
    QTest::newRow("1253 final sigma, whole word") << "WINDOWS-1253" << u"ΣΑΣ σας σασα"_s << u"ΣΑΣ"_s << "cw" << "0-3 4-7" << u"_ _ σασα"_s;
    QTest::newRow("1253 regex ignoring case") << "WINDOWS-1253" << u"Σ σ"_s << u"σ"_s << "rc" << "0-1 2-3" << "_ _";
    QTest::newRow("1253 micro sign and mu") << "WINDOWS-1253" << u"µ μ Μ"_s << u"μ"_s << "c" << "0-1 2-3 4-5" << "_ _ _";
    QTest::newRow("1254 dotted and dotless i alone") << "WINDOWS-1254" << u"İiIı"_s << u"i"_s << "c" << "1-2 2-3" << u"İ__ı"_s;
}

// A text in a single-byte set that is not the locale's: case, words and classes are those of
// the characters its bytes are in that set.
void tst_TextSearch::followsTheTextsSet()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, flags);
    QFETCH(QString, matches);
    QFETCH(QString, replaced);
    const TextCodec codec(charset.toStdString());
    QVERIFY(!codec.isUtf8());
    // Turns a row's UTF-16 into the set's bytes; the pattern, the text and "_" all go through it.
    const auto encoded = [&](const QString& units) { return codec.encode(units.toStdU16String()); };
    const TextSearch search(SearchQuery{encoded(pattern), !flags.contains('c'), flags.contains('w'), flags.contains('r')}, codec);
    // One block, and pieces of a byte each.
    for (const std::size_t pieceSize : {std::size_t(0), std::size_t(1)}) {
        TextBuffer buffer;
        fillInPieces(buffer, encoded(text), pieceSize);
        QCOMPARE(QString::fromStdString(matchesText(allMatches(search, buffer))).trimmed(), matches);
        // Every match is replaced by "_", then the text is decoded back to compare with the row.
        search.replaceAll(buffer, encoded(u"_"_s));
        QCOMPARE(QString::fromStdU16String(codec.decode(buffer.text())), replaced);
    }
}

// The tables built from the characters' Unicode properties say of ASCII what PCRE2's own, built
// from the C locale, say: the layout is PCRE2's.
void tst_TextSearch::tablesAgreeWithPcre2sForAscii()
{
    // PCRE2 builds these tables from the current locale, the C one here; they are freed with
    // pcre2_maketables_free at the end.
    const std::uint8_t* expected = pcre2_maketables(nullptr);
    QVERIFY(expected);
    for (const char* const charset : {"WINDOWS-1252", "WINDOWS-1251", "KOI8-R", "ISO-8859-7"}) {
        const CharacterTables tables{TextCodec(charset)};
        const std::uint8_t* built = tables.pcre2();
        // Three 256-byte tables: the first two from the start of the block and the third ending it
        // (e.g. from pcre2Size-256). Only their first 128 bytes, the ASCII ones, are compared.
        for (std::size_t table = 0; table < 3; ++table) {
            const std::size_t at = table == 2 ? CharacterTables::pcre2Size - 256 : table * 256;
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(built + at), 128),
                     QByteArray(reinterpret_cast<const char*>(expected + at), 128));
        }
        // The ten class bitmaps, the first 16 bytes (128 bits) of each.
        for (std::size_t bitmap = 0; bitmap < 10; ++bitmap) {
            // The bitmaps start at 512, after the first two tables, 32 bytes each.
            const std::size_t at = 512 + 32 * bitmap;
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(built + at), 16),
                     QByteArray(reinterpret_cast<const char*>(expected + at), 16));
        }
    }
    pcre2_maketables_free(nullptr, expected);
}

void tst_TextSearch::findsOnEveryCoreWhatOneThreadFinds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("flags");  // r: regex, w: whole word, c: ignore case
    std::string words;
    // 150 lines. Every seventh (i%7 == 0) holds the needle in three cases and in a plural.
    for (int i = 0; i < 150; ++i)
        words += i % 7 ? "some words and a needle in the haystack\r\n" : "a Needle, needles, NEEDLE\r\n";
    std::string line;
    // 1000 five-byte groups with no line break, 5000 bytes. The groups at i = 0, 150, ..., 900 end
    // in 'x', where [^x]* stops.
    for (int i = 0; i < 1000; ++i)
        line += i % 150 ? "abcyz" : "abcyx";
    // 7002 bytes: "ab" at 1999, so a 'b' at 2000, and another 'b' at 4501.
    const std::string yarn = std::string(1999, 'y') + "ab" + std::string(2500, 'y') + "b" + std::string(2500, 'y');
    QTest::newRow("a literal") << QByteArray::fromStdString(words) << QByteArray("needle") << "";
    QTest::newRow("a literal ignoring case, whole word") << QByteArray::fromStdString(words) << QByteArray("needle") << "cw";
    QTest::newRow("lookbehind") << QByteArray::fromStdString(words) << QByteArray("(?<=needle in )the") << "r";
    QTest::newRow("words") << QByteArray::fromStdString(words) << QByteArray("\\w+") << "r";
    QTest::newRow("empty matches") << QByteArray::fromStdString(words) << QByteArray("e*") << "r";
    QTest::newRow(".* to the text's end") << QByteArray::fromStdString(line) << QByteArray(".*") << "r";
    QTest::newRow("[^x]* over many spans") << QByteArray::fromStdString(line) << QByteArray("[^x]*") << "r";
    // The span that starts at the first b (2000 bytes in, as a span of each size does) finds
    // b... from there on over every span after it; one scan from the start takes ab instead and
    // finds the b... that starts after it.
    QTest::newRow("a long match one scan does not find") << QByteArray::fromStdString(yarn) << QByteArray("b[^x]*|ab") << "r";
    // Every span starts inside a pair of the one scan, and its own pairs stay out of step with
    // those to its end.
    QTest::newRow("pairs out of step") << QByteArray("b") + QByteArray(5001, 'a') << QByteArray("aa") << "";
}

// Count, matchesIn over large ranges, Find Next and Previous over long stretches and Replace All
// on several threads in spans of many sizes give what one thread gives, which is what PCRE2 finds
// over the text in one piece.
void tst_TextSearch::findsOnEveryCoreWhatOneThreadFinds()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QString, flags);
    const SearchQuery query{pattern.toStdString(), !flags.contains('c'), flags.contains('w'), flags.contains('r')};
    // The model gets the typed pattern as its regular expression; the literal rows hold no sign
    // special to PCRE2.
    const TextSearchModel model(query, pattern.toStdString());
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text.toStdString()));
    const Offset size = buffer.size();
    TextSearch one(query, utf8);
    one.setParallelism(Parallelism::single());
    const std::vector<ByteSpan> expected = model.all(text.toStdString());
    QVERIFY(!expected.empty());
    QVERIFY(allMatches(one, buffer) == expected);
    // Seeded from the size, so that each row draws its own places.
    std::mt19937_64 random(size);
    // The start, the middle and the end, plus five random places.
    std::vector<Offset> places {0, size / 2, size};
    for (int i = 0; i < 5; ++i)
        places.push_back(random() % (size + 1));
    TextBuffer replaced;
    replaced.takeLoaded(TextBuffer::fromBytes(text.toStdString()));
    // One thread's Replace All gives the text and count every parallel run must give.
    const Offset replacedCount = one.replaceAll(replaced, "<>");
    for (const Parallelism parallelism : {Parallelism{3, 40}, Parallelism{2, 500}, Parallelism{4, 2000}}) {
        const QByteArray where = QByteArray::number(parallelism.threads) + " threads, spans of " + QByteArray::number(parallelism.spanSize);
        TextSearch every(query, utf8);
        every.setParallelism(parallelism);
        QVERIFY2(allMatches(every, buffer) == expected, where);
        QCOMPARE(every.count(buffer), Offset(expected.size()));
        for (const Offset from : places) {
            // `to` may run up to a whole size past `from`, beyond the text's end.
            const Offset to = from + random() % (size + 1);
            QVERIFY2(every.matchesIn(buffer, from, to) == one.matchesIn(buffer, from, to), where);
            QVERIFY2(every.findNext(buffer, from, true) == one.findNext(buffer, from, true), where);
            QVERIFY2(every.findPrevious(buffer, from, true) == one.findPrevious(buffer, from, true), where);
            // Find Previous is held to the model as well as to one thread.
            QVERIFY2(every.findPrevious(buffer, from, true) == modelPrevious(model, text.toStdString(), from, true), where);
        }
        TextBuffer changed;
        changed.takeLoaded(TextBuffer::fromBytes(text.toStdString()));
        QCOMPARE(every.replaceAll(changed, "<>"), replacedCount);
        QVERIFY2(changed.text() == replaced.text(), where);
    }
}

void tst_TextSearch::findsTheSameInAnyPieces_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("regex");
    QTest::newRow("literal across many pieces") << QByteArray("needle in the haystack") << false;
    QTest::newRow("a match longer than a window") << QByteArray("<[^>]*>") << true;
    QTest::newRow("a line") << QByteArray("^[^\\r]*$") << true;
    QTest::newRow("lookbehind over a boundary") << QByteArray("(?<=needle in )the") << true;
}

// A text of a few hundred kilobytes cut into pieces of every size agrees with the same text in
// one block: matches longer than the windows the scan copies at piece boundaries too.
void tst_TextSearch::findsTheSameInAnyPieces()
{
    QFETCH(QByteArray, pattern);
    QFETCH(bool, regex);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "some words and a needle in the haystack\r\n";
    // One match of over 200000 bytes, longer than any piece tried below.
    text += "<" + std::string(200000, 'x') + ">\r\n";
    const TextSearch search(SearchQuery{pattern.toStdString(), true, false, regex}, utf8);
    TextBuffer whole;
    whole.takeLoaded(TextBuffer::fromBytes(text));
    const auto expected = allMatches(search, whole);
    QVERIFY(!expected.empty());
    // Pieces of 7, 4093 and 70000 bytes.
    for (const std::size_t pieceSize : {std::size_t(7), std::size_t(4093), std::size_t(70000)}) {
        TextBuffer pieces;
        fillInPieces(pieces, text, pieceSize);
        QVERIFY(allMatches(search, pieces) == expected);
        QCOMPARE(search.count(pieces), Offset(expected.size()));
    }
}

void tst_TextSearch::namesWhereAPatternFailsToCompile_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("message");
    QTest::addColumn<SearchError::Reason>("reason");
    using enum SearchError::Reason;
    QTest::newRow("open group") << QByteArray("a(b") << false << 1 << "missing closing parenthesis" << MissingParenthesis;
    QTest::newRow("open group first") << QByteArray("(a") << false << 0 << "missing closing parenthesis" << MissingParenthesis;
    QTest::newRow("the group left open") << QByteArray("(a(b)c") << false << 0 << "missing closing parenthesis" << MissingParenthesis;
    QTest::newRow("the inner group left open") << QByteArray("(a(b") << false << 2 << "missing closing parenthesis" << MissingParenthesis;
    QTest::newRow("parentheses that are no group") << QByteArray("\\([(](a") << false << 5 << "missing closing parenthesis" << MissingParenthesis;
    // Offset 4 counts in the typed pattern, where "\\n" takes two bytes, and not in what it
    // expands to.
    QTest::newRow("after a line break") << QByteArray("a\\nb)") << false << 4 << "unmatched closing parenthesis" << UnmatchedParenthesis;
    // Offset 2 is in the typed pattern, though whole word wraps it in more.
    QTest::newRow("whole word") << QByteArray("ab[") << true << 2 << "missing terminating ]" << MissingBracket;
    QTest::newRow("quantifier") << QByteArray("*a") << false << 0 << "quantifier does not follow" << NothingToRepeat;
    QTest::newRow("quantifier too big") << QByteArray("a{99999}") << false << 7 << "number too big" << QuantifierTooBig;
    QTest::newRow("lookbehind") << QByteArray("(?<=a+)b") << false << 0 << "not fixed length" << LookbehindNotFixedLength;
    QTest::newRow("backslash at the end") << QByteArray("ab\\") << false << 3 << "at end of pattern" << BackslashAtEnd;
    // A compile error the program has no reason of its own for falls to OtherPattern.
    QTest::newRow("a reason of the matcher's own") << QByteArray("(*FOO)") << false << 5 << "(*VERB) not recognized" << OtherPattern;
}

void tst_TextSearch::namesWhereAPatternFailsToCompile()
{
    QFETCH(QByteArray, pattern);
    QFETCH(bool, wholeWord);
    QFETCH(int, offset);
    QFETCH(QString, message);
    QFETCH(SearchError::Reason, reason);
    try {
        TextSearch search(SearchQuery{pattern.toStdString(), true, wholeWord, true}, utf8);
        // Reaching this line means the constructor compiled the pattern without throwing.
        QFAIL("compiled");
    } catch (const SearchError& error) {
        QVERIFY2(QString(error.what()).contains(message), error.what());
        QCOMPARE(int(error.offset().value_or(99)), offset);
        QCOMPARE(error.reason(), reason);
        // For compile errors, detail is the same text as what().
        QCOMPARE(error.detail(), std::string(error.what()));
    }
}

void tst_TextSearch::stopsAtTheMatchLimitAndChangesNothing()
{
    TextBuffer buffer;
    const std::string text = "ok\r\n" + std::string(40, 'a') + "\r\nok";
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    // (a+)+b over 40 'a's with no 'b' tries exponentially many splits. A count over the whole text
    // therefore stops at a matcher limit, even though "ok" matches at the start.
    const TextSearch search(SearchQuery{"(a+)+b|ok", true, false, true}, utf8);
    QVERIFY_THROWS_EXCEPTION(SearchError, search.count(buffer));
    QVERIFY_THROWS_EXCEPTION(SearchError, search.replaceAll(buffer, "no"));
    // A Replace All that stopped leaves the text and the history as they were.
    QCOMPARE(buffer.text(), text);
    QVERIFY(!buffer.canUndo());
    try {
        // Counted again, so that the error itself can be looked at.
        search.count(buffer);
    } catch (const SearchError& error) {
        QVERIFY2(QString(error.what()).contains("too complex"), error.what());
        using enum SearchError::Reason;
        // Any of the resource reasons is accepted.
        const auto limits = {MatchLimit, DepthLimit, HeapLimit, StackLimit, NoMemory};
        QVERIFY(std::ranges::find(limits, error.reason()) != limits.end());
    }
}

void tst_TextSearch::replacesWithGroupsAsOneUndoStep()
{
    TextBuffer buffer;
    // Pieces of 3 bytes, so that matches straddle piece boundaries.
    fillInPieces(buffer, "key=1\r\nname=two\r\n", 3);
    const TextSelection before{2, 9};
    const TextSearch search(SearchQuery{"^(?<key>\\w+)=(\\w+)$", true, false, true}, utf8);
    // $2 is group 2, ${key} the named group, $$ a dollar, \n a CR LF and ${0} the whole match:
    // "key=1" becomes "1 key$\r\nkey=1".
    QCOMPARE(search.replaceAll(buffer, "$2 ${key}$$\\n${0}", before), Offset(2));
    QCOMPARE(buffer.text(), std::string("1 key$\r\nkey=1\r\ntwo name$\r\nname=two\r\n"));
    const auto undone = buffer.undo();
    QVERIFY(undone);
    QCOMPARE(buffer.text(), std::string("key=1\r\nname=two\r\n"));
    QCOMPARE(undone->selection, before);
    QCOMPARE(undone->at, Offset(0));
    // The undo step reads from its own side: at 0 it took out 34 bytes of the new text and put
    // back 15 of the old. The final CR LF, 2 bytes of both the 36 and the 17, lay past the last
    // match and stayed.
    QCOMPARE(undone->removed, Offset(34));
    QCOMPARE(undone->inserted, Offset(15));
    QVERIFY(buffer.canRedo());
}

void tst_TextSearch::replacesOneMatchSeenInTheWholeText()
{
    TextBuffer buffer;
    fillInPieces(buffer, "ab ab", 2);
    const TextSearch search(SearchQuery{"(?<=a)(b)", true, false, true}, utf8);
    // From 2, the match is the 'b' at 4, with its 'a' before it.
    const auto found = search.findNext(buffer, 2, false);
    QVERIFY(found);
    QCOMPARE(found->match, (ByteSpan{4, 5}));
    const TextSelection before{4, 5};
    // The step puts the caret at 7, after "[b]", and at 4 takes out one byte and puts in three.
    QCOMPARE(search.replaceMatch(buffer, "[$1]", found->match, before),
             (std::optional<TextBuffer::HistoryStep>({{7, 7}, 4, 1, 3})));
    QCOMPARE(buffer.text(), std::string("ab a[b]"));
    // Where there is no match any more, nothing changes.
    QCOMPARE(search.replaceMatch(buffer, "x", ByteSpan{0, 1}, before), std::nullopt);
    // 5-6 is now the 'b' inside the brackets; '[' stands before it, so the lookbehind fails.
    QCOMPARE(search.replaceMatch(buffer, "x", ByteSpan{5, 6}, before), std::nullopt);
    QCOMPARE(buffer.text(), std::string("ab a[b]"));
    const auto undone = buffer.undo();
    QVERIFY(undone);
    QCOMPARE(undone->selection, before);
    QCOMPARE(buffer.text(), std::string("ab ab"));
    QVERIFY(buffer.redo());
    QCOMPARE(buffer.text(), std::string("ab a[b]"));
    // A non-empty match after an empty one at the same place.
    const TextSearch stars(SearchQuery{"x*", true, false, true}, utf8);
    buffer.takeLoaded(TextBuffer::fromBytes("axxb"));
    // x* matches empty at 1 before it matches 1-3. The span names the non-empty match, which is
    // replaced: at 1 two bytes go and one comes in, and the caret ends at 2.
    QCOMPARE(stars.replaceMatch(buffer, "-", ByteSpan{1, 3}), (std::optional<TextBuffer::HistoryStep>({{2, 2}, 1, 2, 1})));
    QCOMPARE(buffer.text(), std::string("a-b"));
    // A match that a scan finds from before where it starts, as \K makes one.
    const TextSearch kept(SearchQuery{"a\\Kb", true, false, true}, utf8);
    buffer.takeLoaded(TextBuffer::fromBytes("ab ab b"));
    // Each search starts at the 'a' before the match, so \K gives a match that begins after where
    // the scan began.
    for (const Offset from : {Offset(1), Offset(4)}) {
        const auto match = kept.findNext(buffer, from - 1, false);
        QCOMPARE(match->match, (ByteSpan{from, from + 1}));
        QVERIFY(kept.replaceMatch(buffer, "X", match->match));
    }
    QCOMPARE(buffer.text(), std::string("aX aX b"));
    // 6-7 is the last 'b', with a space before it, so there is no match to replace.
    QCOMPARE(kept.replaceMatch(buffer, "X", ByteSpan{6, 7}), std::nullopt);
}

namespace {

// One row's search flags, in the order the rows build them; by default, a literal that matches
// case.
struct Options {
    bool regularExpression = false;
    bool wholeWord = false;
    bool matchCase = true;
};

}

// Lets the QTest data column hold Options.
Q_DECLARE_METATYPE(Options)

void tst_TextSearch::replacesInASelectionSeenInTheWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QByteArray>("expected");
    const Options literal;
    const Options word{false, true, true};
    const Options regex{true, false, true};
    const Options regexWord{true, true, true};
    // "bc" at 1-3 lies inside "abcd", so it is not a whole word: the text around the range
    // decides.
    QTest::newRow("a whole word is judged beside the selection") << QByteArray("abcd bc") << 1 << 3 << QByteArray("bc") << word << QByteArray("abcd bc");
    QTest::newRow("a whole word that lies inside") << QByteArray("abcd bc") << 4 << 7 << QByteArray("bc") << word << QByteArray("abcd X");
    QTest::newRow("a regular expression's whole word") << QByteArray("abcd bc") << 1 << 7 << QByteArray("b\\w") << regexWord << QByteArray("abcd X");
    QTest::newRow("^ is no line start inside a line") << QByteArray("abc") << 1 << 3 << QByteArray("^b") << regex << QByteArray("abc");
    QTest::newRow("^ at a line start in the selection") << QByteArray("a\r\nbc") << 1 << 5 << QByteArray("^b") << regex << QByteArray("a\r\nXc");
    QTest::newRow("\\b needs a boundary in the text") << QByteArray("abc") << 1 << 3 << QByteArray("\\bb") << regex << QByteArray("abc");
    // The range stops before 'd', yet "c$" fails, since the line goes on past the range.
    QTest::newRow("$ is no line end inside a line") << QByteArray("abcd") << 0 << 3 << QByteArray("c$") << regex << QByteArray("abcd");
    QTest::newRow("$ at the text's end") << QByteArray("abc") << 1 << 3 << QByteArray("c$") << regex << QByteArray("abX");
    QTest::newRow("\\A is the text's start") << QByteArray("aa") << 1 << 2 << QByteArray("\\Aa") << regex << QByteArray("aa");
    QTest::newRow("a lookbehind sees before") << QByteArray("ab cb") << 1 << 5 << QByteArray("(?<=a)b") << regex << QByteArray("aX cb");
    QTest::newRow("a negative lookbehind sees before") << QByteArray("ab cb") << 1 << 5 << QByteArray("(?<!a)b") << regex << QByteArray("ab cX");
    QTest::newRow("a lookahead sees after") << QByteArray("abc abd") << 0 << 6 << QByteArray("b(?=d)") << regex << QByteArray("abc aXd");
    QTest::newRow("a match past the end is left") << QByteArray("abab") << 0 << 3 << QByteArray("ab") << literal << QByteArray("Xab");
    // Matches start at the range's start: 1-3 is replaced, not 0-2.
    QTest::newRow("matches from the selection's start") << QByteArray("aaa") << 1 << 3 << QByteArray("aa") << literal << QByteArray("aX");
    // Empty matches at both ends of the range, 1 and 2, are replaced.
    QTest::newRow("an empty match at either end") << QByteArray("abc") << 1 << 2 << QByteArray("x*") << regex << QByteArray("aXbXc");
    QTest::newRow("ignoring case") << QByteArray("AbAB") << 2 << 4 << QByteArray("ab") << Options{false, false, false} << QByteArray("AbX");
}

void tst_TextSearch::replacesInASelectionSeenInTheWholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, query);
    QFETCH(Options, options);
    QFETCH(QByteArray, expected);
    TextBuffer buffer;
    // Pieces of 2 bytes, so that range ends fall inside pieces.
    fillInPieces(buffer, text.toStdString(), 2);
    const TextSearch search(SearchQuery{query.toStdString(), options.matchCase, options.wholeWord, options.regularExpression}, utf8);
    // Only the range from..to is replaced; no selection is passed.
    search.replaceAll(buffer, "X", Offset(from), Offset(to));
    QCOMPARE(QByteArray::fromStdString(buffer.text()), expected);
}

void tst_TextSearch::keepsEveryLineBreakWhole_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("regularExpression");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");
    // Removing the CR of a CR LF removes the whole line break.
    QTest::newRow("the CR of a line break removed") << QByteArray("one\r\ntwo") << QByteArray("\\r") << true << QByteArray() << QByteArray("onetwo");
    QTest::newRow("the LF of a line break removed") << QByteArray("one\r\ntwo") << QByteArray("(?<=\\r)\\x0A") << true << QByteArray() << QByteArray("onetwo");
    QTest::newRow("the CR of a line break replaced") << QByteArray("one\r\ntwo") << QByteArray("\\r") << true << QByteArray("-") << QByteArray("one-two");
    QTest::newRow("a match ending in the CR") << QByteArray("one\r\ntwo") << QByteArray("e\\r") << true << QByteArray("E") << QByteArray("onEtwo");
    QTest::newRow("the CR given back") << QByteArray("one\r\ntwo") << QByteArray("\\r") << true << QByteArray("$0") << QByteArray("one\r\ntwo");
    // A \r in a template comes out as a whole CR LF.
    QTest::newRow("a template's CR") << QByteArray("a b") << QByteArray(" ") << true << QByteArray("\\r") << QByteArray("a\r\nb");
    QTest::newRow("a literal's LF") << QByteArray("a b") << QByteArray(" ") << false << QByteArray("\n") << QByteArray("a\r\nb");
    QTest::newRow("a literal's CR") << QByteArray("a b") << QByteArray(" ") << false << QByteArray("\r") << QByteArray("a\r\nb");
    // A literal LF then CR comes out as two CR LFs.
    QTest::newRow("a literal's LF CR") << QByteArray("a b") << QByteArray(" ") << false << QByteArray("\n\r") << QByteArray("a\r\n\r\nb");
    QTest::newRow("a whole line break kept") << QByteArray("a b") << QByteArray(" ") << false << QByteArray("\r\n") << QByteArray("a\r\nb");
    QTest::newRow("\\n is the whole line break") << QByteArray("one\r\ntwo") << QByteArray("\\n") << true << QByteArray() << QByteArray("onetwo");
}

// Replace All and Replace of the one match: every line break stays CR LF.
void tst_TextSearch::keepsEveryLineBreakWhole()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, query);
    QFETCH(bool, regularExpression);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);
    const TextSearch search(SearchQuery{query.toStdString(), true, false, regularExpression}, utf8);
    TextBuffer all;
    fillInPieces(all, text.toStdString(), 4);
    // Every row has exactly one match.
    QCOMPARE(search.replaceAll(all, replacement.toStdString()), Offset(1));
    QCOMPARE(QByteArray::fromStdString(all.text()), expected);
    TextBuffer one;
    fillInPieces(one, text.toStdString(), 4);
    const auto found = search.findNext(one, 0, false);
    QVERIFY(found);
    // The step's sizes must account for the change. For "one\r\ntwo" becoming "onetwo", removed
    // minus inserted is 2, so the step covers the whole CR LF.
    const auto step = search.replaceMatch(one, replacement.toStdString(), found->match);
    QVERIFY(step);
    QCOMPARE(QByteArray::fromStdString(one.text()), expected);
    // The step names what changed, for the pane to lay out again.
    QCOMPARE(step->removed + Offset(expected.size()), Offset(text.size()) + step->inserted);
}

void tst_TextSearch::refusesAMalformedReplacement_data()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<int>("offset");
    QTest::addColumn<SearchError::Reason>("reason");
    QTest::addColumn<QString>("message");
    using enum SearchError::Reason;
    // Offset 1 is the '$' of "$2".
    QTest::newRow("no such group") << QByteArray("x$2") << 1 << NoGroup << "The pattern has no group 2";
    QTest::newRow("no such name") << QByteArray("${nope}") << 0 << NoNamedGroup << "The pattern has no group named nope";
    // Offset 2 is where "${" starts.
    QTest::newRow("unclosed name") << QByteArray("ab${1") << 2 << GroupNameUnclosed << "${ without its }";
}

void tst_TextSearch::refusesAMalformedReplacement()
{
    QFETCH(QByteArray, replacement);
    QFETCH(int, offset);
    QFETCH(SearchError::Reason, reason);
    QFETCH(QString, message);
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes("abc"));
    const TextSearch search(SearchQuery{"(b)", true, false, true}, utf8);
    try {
        search.replaceAll(buffer, replacement.toStdString());
        QFAIL("replaced");
    } catch (const SearchError& error) {
        QCOMPARE(int(error.offset().value_or(99)), offset);
        QCOMPARE(error.reason(), reason);
        QCOMPARE(QString(error.what()), message);
    }
    // A refused template leaves the text and the history as they were.
    QCOMPARE(buffer.text(), std::string("abc"));
    QVERIFY(!buffer.canUndo());
}

namespace {

// A field of this process's status in bytes: "VmSize:", "VmPeak:".
std::uint64_t statusBytes(const char* key)
{
    // Reads the process's status file, as Linux provides it.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        // A starts-with test. stoull skips the spaces after the key and stops at " kB", and the
        // kilobytes become bytes; the function gives 0 when no line has the key.
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::strlen(key))) * 1024;
    }
    return 0;
}

}

// In a child whose address space leaves 1 GiB, each byte of 1 MiB made 4 KiB (4 GiB): Replace
// All stops with bad_alloc, which the program tells as "Out of memory", changes nothing, and
// stops well before the system would refuse it, as the out-of-memory killer of a cgroup refuses
// nothing and kills instead. (A child's peak starts afresh at the fork.)
void tst_TextSearch::refusesAReplaceAllBeyondMemoryBeforeTakingIt_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<quint64>("spanSize");
    // A 4 MiB span takes the whole 1 MiB text in one.
    QTest::newRow("one span") << 1u << (quint64(4) << 20);
    // Each task runs out of its share while the others are mid-way through theirs.
    QTest::newRow("many spans on three threads") << 3u << quint64(64 << 10);
}

void tst_TextSearch::refusesAReplaceAllBeyondMemoryBeforeTakingIt()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than a low limit leaves");
#endif
    QFETCH(unsigned, threads);
    QFETCH(quint64, spanSize);
#if defined(__SANITIZE_THREAD__)
    if (threads > 1)
        QSKIP("ThreadSanitizer cannot start threads in a child forked from a process of several (QtTest's watchdog is one)");
#endif
    // The address space the child may add to what it already uses.
    constexpr std::uint64_t limit = std::uint64_t(1) << 30;
    const auto limited = [&] {
        // Soft and hard limits both at the present VmSize plus 1 GiB.
        const rlimit low{statusBytes("VmSize:") + limit, statusBytes("VmSize:") + limit};
        return setrlimit(RLIMIT_AS, &low) == 0;
    };
    // Runs in the child. Each way out throws an Exception whose text names the outcome, and only
    // "refused in time" passes.
    const auto attempt = [&] {
        TextBuffer buffer;
        // Every byte of 1 MiB matches, and each becomes 4096 bytes: 4 GiB in all, four times the
        // limit.
        const std::string text(1 << 20, 'a');
        buffer.takeLoaded(TextBuffer::fromBytes(text));
        TextSearch search(SearchQuery{"a", true, false, false}, utf8);
        search.setParallelism(Parallelism {threads, spanSize});
        const std::string replacement(4096, 'b');
        const std::uint64_t start = statusBytes("VmSize:");
        try {
            search.replaceAll(buffer, replacement);
        } catch (const std::bad_alloc&) {
            // How far the peak rose from just before Replace All.
            const std::uint64_t grown = statusBytes("VmPeak:") - start;
            if (buffer.text() != text || buffer.canUndo())
                throw Exception("refused, the text changed");
            // A refusal after more than 768 MiB (three quarters of the limit) counts as too late.
            if (grown > limit / 4 * 3)
                throw Exception("refused after " + std::to_string(grown >> 20) + " MiB");
            throw Exception("refused in time");
        }
        throw Exception("replaced");
    };
    // The first lambda sets the limit and reports whether setrlimit took it; the second runs under
    // it.
    QCOMPARE(outcomeInChild(limited, attempt), QStringLiteral("refused in time"));
}

void tst_TextSearch::wrapsAndSaysSo()
{
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes("one two one"));
    const TextSearch search(SearchQuery{"one", true, false, false}, utf8);
    // From 1, the match at 0-3 starts too early, so 8-11 is found without wrapping.
    QCOMPARE(search.findNext(buffer, 1, true), (TextSearch::Found{{8, 11}, false}));
    // From 9, 8-11 also starts too early, so the search wraps to 0-3 and says so.
    QCOMPARE(search.findNext(buffer, 9, true), (TextSearch::Found{{0, 3}, true}));
    QCOMPARE(search.findNext(buffer, 9, false), std::nullopt);
    // From 8, 0-3 ends by 8 and is found without wrapping.
    QCOMPARE(search.findPrevious(buffer, 8, true), (TextSearch::Found{{0, 3}, false}));
    // From 2, 0-3 ends past 2, so the search wraps to the last match.
    QCOMPARE(search.findPrevious(buffer, 2, true), (TextSearch::Found{{8, 11}, true}));
    QCOMPARE(search.findPrevious(buffer, 2, false), std::nullopt);
    // An empty query finds nothing and counts nothing.
    const TextSearch nothing(SearchQuery{}, utf8);
    QCOMPARE(nothing.findNext(buffer, 0, true), std::nullopt);
    QCOMPARE(nothing.count(buffer), Offset(0));
}

void tst_TextSearch::countsOnASnapshotWhileTheTextChanges()
{
    TextBuffer buffer;
    fillInPieces(buffer, "ab ab ab", 2);
    // Taken before the edits, so its count is that of the text as it was then.
    const TextBuffer::Snapshot snapshot = buffer.snapshot(0, buffer.size());
    buffer.insert(0, "ab ");
    buffer.remove(5, 8);
    const TextSearch search(SearchQuery{"ab", true, false, false}, utf8);
    QCOMPARE(search.count(snapshot), Offset(3));
    QCOMPARE(search.count(buffer), Offset(search.matchesIn(buffer, 0, buffer.size()).size()));
}

// The job of a Replace All run on a thread of its own while this one reads the text, as the
// window reads it while the progress box is up: the text stays as it was until the commit,
// which puts in what one call makes, as one undo step; a cancel leaves nothing to put in.
void tst_TextSearch::replaceAllMakesItsTextApartUntilItsCommit()
{
    std::string text;
    // 20000 lines, each with one "key=".
    for (int line = 0; line < 20000; ++line)
        text += "line " + std::to_string(line) + ": key=" + std::to_string(line) + "\r\n";
    TextSearch search(SearchQuery {"key="}, utf8);
    search.setParallelism(Parallelism {3, 4096});
    TextBuffer reference;
    reference.takeLoaded(TextBuffer::fromBytes(text));
    Offset referenceCaret = 1234;
    // The reference: Replace All in one call, with caret 1234 moved through the pointer.
    const Offset count = search.replaceAll(reference, "Key: ", 0, reference.size(), {}, nullptr, {}, &referenceCaret);
    QCOMPARE(count, Offset(20000));

    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    const TextSelection before {1234, 1234};
    // The job gets the same range and the caret at 1234.
    ReplaceAll job(search, buffer, "Key: ", 0, buffer.size(), before.position);
    std::atomic<bool> ran = false;
    std::thread worker([&] {
        job.run();
        ran = true;
    });
    Offset readings = 0;
    // While the job runs on the other thread, this one keeps reading: each line's offset must map
    // back to that line.
    do {
        const Offset line = readings % buffer.lineCount();
        QCOMPARE(buffer.lineOfOffset(buffer.offsetOfLine(line)), line);
        ++readings;
    } while (!ran);
    worker.join();
    // Until the commit, neither the text nor the history has changed.
    QCOMPARE(buffer.text(), text);
    QVERIFY(!buffer.canUndo());
    // The commit puts in the job's text as one step and returns the count; `before` is the
    // selection its undo gives back.
    QCOMPARE(job.commit(before), count);
    QCOMPARE(buffer.text(), reference.text());
    QCOMPARE(job.caret(), referenceCaret);
    QCOMPARE(buffer.undo()->selection, before);
    QCOMPARE(buffer.text(), text);
    QVERIFY(!buffer.canUndo());

    ReplaceAll cancelled(search, buffer, "Key: ", 0, buffer.size());
    std::atomic<bool> cancel = true;
    // The flag is already set, so run throws EAbort and leaves nothing to put in.
    QVERIFY_THROWS_EXCEPTION(EAbort, cancelled.run(&cancel));
    QCOMPARE(buffer.text(), text);
    QVERIFY(!buffer.canUndo());
}

// An edit, an undo or a load between a job's making and its commit: the commit refuses it and
// the text stays as that change left it.
void tst_TextSearch::replaceAllRefusesATextThatChangedMeanwhile()
{
    const TextSearch search(SearchQuery {"ab"}, utf8);
    for (int change = 0; change < 3; ++change) {
        TextBuffer buffer;
        buffer.takeLoaded(TextBuffer::fromBytes("ab ab ab"));
        // An edit before the job, so that the undo of change 1 has a step to take back.
        buffer.insert(0, "x");
        ReplaceAll job(search, buffer, "cd", 0, buffer.size());
        job.run();
        if (change == 0)
            buffer.insert(buffer.size(), "ab");
        else if (change == 1)
            buffer.undo();
        else
            buffer.takeLoaded(TextBuffer::fromBytes("xab ab ab"));
        const std::string changed = buffer.text();
        // For each of the three changes the commit throws std::logic_error.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, job.commit());
        QCOMPARE(buffer.text(), changed);
    }
}

void tst_TextSearch::countIsCancelledAndReportsProgress()
{
    // Matches all along, so that the scan hears of the flag between matches too.
    std::string text(40 * 1024 * 1024, 'a');
    // 40 MiB of 'a' with a 'b' every 4096 bytes: 10240 matches.
    for (std::size_t at = 0; at < text.size(); at += 4096)
        text[at] = 'b';
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    for (const bool regex : {false, true}) {
        const TextSearch search(SearchQuery{"b", true, false, regex}, utf8);
        std::atomic<bool> cancelled = false;
        Offset last = 0;
        // Progress must never go back, and its total is the buffer's size; the last report reaches
        // the end.
        QCOMPARE(search.count(buffer, &cancelled, [&](Offset done, Offset total) {
            QVERIFY(done >= last && total == buffer.size());
            last = done;
        }), Offset(text.size() / 4096));
        QCOMPARE(last, buffer.size());
        std::atomic<bool> cancelNow = false;
        // The progress callback sets the flag, after which the count throws EAbort.
        QVERIFY_THROWS_EXCEPTION(EAbort, search.count(buffer, &cancelNow, [&](Offset, Offset) { cancelNow = true; }));
    }
    // Find Next and Find Previous hear it too, through a text without a match, or a long way
    // from the one there is.
    buffer.insert(0, "z");
    for (const bool regex : {false, true}) {
        const TextSearch search(SearchQuery{"z", true, false, regex}, utf8);
        std::atomic<bool> cancelled = true;
        // With a "z" only at 0, Find Next from 1 runs 40 MiB without a match before it wraps, and
        // Find Previous from the end runs all the way back.
        QVERIFY_THROWS_EXCEPTION(EAbort, search.findNext(buffer, 1, true, &cancelled));
        QVERIFY_THROWS_EXCEPTION(EAbort, search.findPrevious(buffer, buffer.size(), false, &cancelled));
        cancelled = false;
        // With the flag clear, the same searches reach the 'z'; Find Next wraps to it.
        QCOMPARE(search.findNext(buffer, 1, true, &cancelled), (TextSearch::Found{{0, 1}, true}));
        QCOMPARE(search.findPrevious(buffer, buffer.size(), false, &cancelled), (TextSearch::Found{{0, 1}, false}));
    }
}

// A regular expression that matches at every byte of one piece: the scan hears of a cancel
// long before it has been through the piece, not only when it moves on to the next one.
void tst_TextSearch::aScanOfDenseMatchesHearsOfACancelWithinASubject()
{
    const std::string text(1 << 20, 'a');
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    // 1 MiB loaded in one go makes a single piece, as checked.
    const PieceSequence pieces(buffer, 0, buffer.size());
    QCOMPARE(pieces.count(), std::size_t(1));
    const RegexProgram program("[a-z]", true, false, true);
    constexpr Offset cancelledAt = 64 * 1024;
    // The callback gets the offset the scan has reached and throws EAbort from 64 KiB on.
    RegexScanner scanner(pieces, program, [&](Offset reached) {
        if (reached >= cancelledAt)
            throw EAbort();
    });
    Offset scanned = 0;
    try {
        // Every byte matches [a-z], so each call gives a match one byte long.
        for (auto match = scanner.next(0, false); match; match = scanner.next(match->to, false))
            scanned = match->to;
    } catch (const EAbort&) {
        // The cancel must be heard within 16 KiB of where it was asked for.
        QVERIFY2(scanned < cancelledAt + 16 * 1024, qPrintable(QStringLiteral("heard at %1").arg(scanned)));
        return;
    }
    QFAIL("the scan went through the whole piece without hearing of the cancel");
}

void tst_TextSearch::replaceAllMovesTheCaretWithTheText_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<quint64>("spanSize");
    QTest::newRow("one span") << 1u << (quint64(4) << 20);
    // Spans of 7 and 97 bytes against lines of 4 bytes, so joins fall inside the matches.
    QTest::newRow("spans inside the matches") << 3u << quint64(7);
    QTest::newRow("spans inside the matches, many in each") << 3u << quint64(97);
    QTest::newRow("spans of a byte") << 2u << quint64(1);
}

// Every place of the caret in lines "ab" (50 of them), each "ab" becoming "xyz": the caret keeps
// its place in the line, and one inside a match goes after what replaced it.
void tst_TextSearch::replaceAllMovesTheCaretWithTheText()
{
    QFETCH(unsigned, threads);
    QFETCH(quint64, spanSize);
    // testLength(50) lines of "ab\r\n", 4 bytes each.
    const std::size_t lines = testLength(50);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i)
        text += "ab\r\n";
    TextSearch search(SearchQuery {"ab"}, utf8);
    search.setParallelism(Parallelism {threads, spanSize});
    // The caret at every place from 0 to the end inclusive, with a fresh buffer each time.
    for (TextBuffer::Offset caret = 0; caret <= text.size(); ++caret) {
        TextBuffer buffer;
        buffer.takeLoaded(TextBuffer::fromBytes(text));
        TextBuffer::Offset moved = caret;
        QCOMPARE(search.replaceAll(buffer, "xyz", 0, buffer.size(), {caret, caret}, nullptr, {}, &moved),
                 TextBuffer::Offset(lines));
        const TextBuffer::Offset line = caret / 4;
        const TextBuffer::Offset column = caret % 4;
        const TextBuffer::Offset expected = line * 5 + (column == 0 ? 0 : column == 1 ? 3 : column + 1);
        QVERIFY2(moved == expected, qPrintable(QStringLiteral("caret %1 moved to %2, not %3").arg(caret).arg(moved).arg(expected)));
    }
}

void tst_TextSearch::replaceAllIndexesTheLinesItMakes_data()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::newRow("as many lines") << QByteArray("xyz");
    QTest::newRow("twice the lines") << QByteArray("x\r\ny");
    QTest::newRow("no lines left") << QByteArray("");
}

// A text of millions of short lines in spans of the usual size, each line break with the byte before it replaced on three
// threads: the lines of the new text are where those of the same text made in one go are,
// whether the indexes of the new blocks fit the room reserved for them, outgrow it or leave
// most of it empty.
void tst_TextSearch::replaceAllIndexesTheLinesItMakes()
{
    QFETCH(QByteArray, replacement);
    std::string text;
    // 3300000 lines of 4 bytes: 13200000 bytes, four spans of 4 MiB on three threads.
    constexpr int lines = 3300000;
    for (int line = 0; line < lines; ++line)
        text += "ab\r\n";
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    // "b\r\n" takes each line's 'b' and its line break, so every line break is replaced.
    TextSearch search(SearchQuery {"b\r\n"}, utf8);
    search.setParallelism(Parallelism {3, 4 << 20});
    QCOMPARE(search.replaceAll(buffer, replacement.toStdString()), Offset(lines));
    std::string expected;
    const std::string made = replacement.toStdString();
    // In one go, each line becomes "a" followed by the replacement.
    for (int line = 0; line < lines; ++line)
        expected += "a" + made;
    TextBuffer reference;
    reference.takeLoaded(TextBuffer::fromBytes(expected));
    QVERIFY(buffer.text() == expected);
    QCOMPARE(buffer.lineCount(), reference.lineCount());
    // The offset of every 997th line is compared.
    for (Offset line = 0; line < reference.lineCount(); line += 997)
        QCOMPARE(buffer.offsetOfLine(line), reference.offsetOfLine(line));
    // The end of the text lies on the last line.
    QCOMPARE(buffer.lineOfOffset(buffer.size()), reference.lineCount() - 1);
}

void tst_TextSearch::replaceAllGrowsTheTextManyTimesOver_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<quint64>("spanSize");
    QTest::newRow("one span") << 1u << (quint64(4) << 20);
    QTest::newRow("spans of 256 KB on three threads") << 3u << quint64(256 << 10);
}

// Each line's "x" becomes 200 bytes of a line of their own, so that every span's new text
// outgrows the blocks it began with many times over: the text, its lines, undo and redo are
// those of the same text made in one go.
void tst_TextSearch::replaceAllGrowsTheTextManyTimesOver()
{
    QFETCH(unsigned, threads);
    QFETCH(quint64, spanSize);
    std::string text;
    std::string expected;
    // 200 bytes: 198 'y's and a CR LF.
    const std::string grown = std::string(198, 'y') + "\r\n";
    for (int line = 0; line < 60000; ++line) {
        const std::string head = std::to_string(line);
        text += head + "x\r\n";
        expected += head + grown + "\r\n";
    }
    TextBuffer buffer;
    buffer.takeLoaded(TextBuffer::fromBytes(text));
    TextSearch search(SearchQuery {"x"}, utf8);
    search.setParallelism(Parallelism {threads, spanSize});
    QCOMPARE(search.replaceAll(buffer, grown), Offset(60000));
    QVERIFY(buffer.text() == expected);
    // Each of the 60000 lines holds two line breaks after the replacement: 120000 breaks, so
    // 120001 lines.
    QCOMPARE(buffer.lineCount(), Offset(120001));
    QCOMPARE(buffer.offsetOfLine(2 * 40000 + 1), Offset(expected.find("\r\n40000") + 2 + 5 + 198 + 2));
    QVERIFY(buffer.undo());
    QVERIFY(buffer.text() == text);
    QVERIFY(buffer.redo());
    QVERIFY(buffer.text() == expected);
}

// A main that runs the tests without a QApplication.
QTEST_APPLESS_MAIN(tst_TextSearch)
#include "tst_textsearch.moc"
