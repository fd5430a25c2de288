#include "core/textsearch.h"

#include "charactertables.h"
#include "core/linebreaks.h"
#include "core/textcodec.h"
#include "foldedliteralscanner.h"
#include "literalfinder.h"
#include "literalscanner.h"
#include "core/memoryallowance.h"
#include "piecesequence.h"
#include "regexprogram.h"
#include "regexscanner.h"
#include "replacementtemplate.h"

#include <algorithm>
#include <new>

namespace {

using Offset = TextBuffer::Offset;

// Find Previous looks back this far first, then twice as far each time.
constexpr Offset backwardStep = 64 * 1024;

// The matches a scan from `from` finds, one after the other, each where the last one ended,
// and after an empty one not empty at the same place again; until `visit` returns false.
template <typename Visit>
void forEachMatch(SearchScanner& scanner, Offset from, Visit&& visit)
{
    bool notEmpty = false;
    while (const auto match = scanner.next(from, notEmpty)) {
        if (!visit(*match))
            return;
        notEmpty = match->from == match->to;
        from = match->to;
    }
}

// Looks at the cancel flag and reports progress each time a scan moves on.
SearchScanner::Poll pollFor(const std::atomic<bool>* cancelled, const TextSearch::Progress& progress, Offset total)
{
    if (!cancelled && !progress)
        return {};
    return [cancelled, progress, total](Offset reached) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            throw EAbort();
        if (progress)
            progress(std::min(reached, total), total);
    };
}

// Whether Unicode simple case folding takes every byte of `pattern` to ASCII only in UTF-8:
// ASCII with no k or s.
bool foldsWithinAscii(std::string_view pattern)
{
    for (const char c : pattern) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == 'k' || c == 'K' || c == 's' || c == 'S')
            return false;
    }
    return true;
}

bool isAscii(std::string_view pattern)
{
    return std::all_of(pattern.begin(), pattern.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The most bytes a match of a literal takes: ignoring case in UTF-8, a letter may match one of
// up to three bytes (k the Kelvin sign).
TextBuffer::Offset longestLiteralMatch(const SearchQuery& query, bool utf8)
{
    return query.matchCase || !utf8 ? query.pattern.size() : 3 * query.pattern.size();
}

// Whether `at` lies between the CR and the LF of a line break.
bool splitsLineBreak(const PieceSequence& pieces, Offset at)
{
    return at > 0 && at < pieces.size() && pieces.byteAt(at - 1) == '\r' && pieces.byteAt(at) == '\n';
}

// The span a match replaces: a line break is removed or kept whole, so a match that begins or
// ends between its CR and its LF takes in the whole break.
ByteSpan wholeLineBreaks(const PieceSequence& pieces, ByteSpan match)
{
    if (splitsLineBreak(pieces, match.from))
        --match.from;
    if (splitsLineBreak(pieces, match.to))
        ++match.to;
    return match;
}

// What a replacement puts in has every line break CR LF, as a paste has: a lone CR or LF that
// a template or an escape made becomes CR LF.
void wholeLineBreaksIn(std::string& bytes)
{
    if (bytes.find_first_of("\r\n") != std::string::npos)
        bytes = normaliseLineBreaks(bytes);
}

// Replace All's new text grows by the replacements and by a piece for the text between two
// spans; past what the memory allows (half of it, the rest for the step's tree and undo) it
// stops before the system refuses it or kills the program.
class GrowthAllowance {
public:
    GrowthAllowance() : m_room(memoryAllowance() / 2) {}
    void add(std::uint64_t bytes)
    {
        constexpr std::uint64_t pieceCost = 64;
        m_grown += bytes + pieceCost;
        if (m_grown > m_room)
            throw std::bad_alloc();
    }

private:
    std::uint64_t m_room;
    std::uint64_t m_grown = 0;
};

} // namespace

struct TextSearch::Matcher {
    SearchQuery query;
    bool utf8 = true;
    // A single-byte set's: what each byte is. The program below holds on to them.
    std::optional<CharacterTables> tables;
    // For everything but a literal the scan finds alone: the literal quoted, or the regular
    // expression.
    std::unique_ptr<RegexProgram> program;
    // A literal looked for without PCRE2 while ignoring case: one in a single-byte set, or an
    // ASCII one in UTF-8 whose letters have no case partner beyond ASCII (as k and s have in
    // the Kelvin sign and the long s).
    std::optional<FoldedNeedle> folded;
    // An ASCII literal with k or s ignoring case in UTF-8: looked for so too, and with
    // `program` where the text holds the Kelvin sign or the long s.
    bool foldedWithProgram = false;

    std::unique_ptr<SearchScanner> scanner(const PieceSequence& pieces, SearchScanner::Poll poll = {}) const
    {
        if (foldedWithProgram)
            return std::make_unique<FoldedLiteralScanner>(pieces, *folded, *program, std::move(poll));
        if (program)
            return std::make_unique<RegexScanner>(pieces, *program, std::move(poll));
        return std::make_unique<LiteralScanner>(pieces, query.pattern, folded ? &*folded : nullptr, std::move(poll));
    }

    // Where a scan may start at or before `offset` as a scan of the whole text would: not
    // inside a character, nor between CR and LF.
    Offset startAtOrBefore(const PieceSequence& pieces, Offset offset) const
    {
        if (!program || offset == 0 || offset >= pieces.size())
            return offset;
        for (int step = 0; step < 3 && offset > 0 && program->utf8 && (pieces.byteAt(offset) & 0xC0) == 0x80; ++step)
            --offset;
        if (offset > 0 && pieces.byteAt(offset - 1) == '\r' && pieces.byteAt(offset) == '\n')
            --offset;
        return offset;
    }

    // The match starting last at `low` or after that starts before `startLimit` and ends by
    // `endLimit`.
    std::optional<ByteSpan> lastIn(SearchScanner& scanner, Offset low, Offset startLimit, Offset endLimit) const
    {
        std::optional<ByteSpan> best;
        for (auto match = scanner.next(low, false); match && match->from < startLimit;
             match = scanner.next(scanner.afterCharacter(match->from), false)) {
            if (match->to <= endLimit)
                best = match;
        }
        return best;
    }

    // Leaves `scanner` at `match` as a scan of the whole text finds it, for its groups; false
    // when no such scan finds it. A match found by a scan that began before it (as one with \K
    // is) is looked for by scans from further and further back, up to backwardStep.
    bool locate(const PieceSequence& pieces, SearchScanner& scanner, ByteSpan match) const
    {
        auto found = scanner.next(match.from, false);
        // An empty match where a longer one was found after it, as a scan on from there does.
        if (found && found->from == match.from && found->to == match.from && match.to > match.from)
            found = scanner.next(match.from, true);
        if (found && *found == match)
            return true;
        if (!program)
            return false;
        for (Offset step = 16;; step *= 2) {
            const Offset low = startAtOrBefore(pieces, match.from > step ? match.from - step : 0);
            bool located = false;
            forEachMatch(scanner, low, [&](const ByteSpan& candidate) {
                located = candidate == match;
                return !located && candidate.from <= match.from && candidate.to <= match.to;
            });
            if (located)
                return true;
            // As far back as Find Previous looks at first: a selection that is no match costs
            // no scan of the whole text before it.
            if (low == 0 || step >= backwardStep)
                return false;
        }
    }

    std::optional<ByteSpan> previous(const PieceSequence& pieces, Offset before, SearchScanner::Poll poll = {}) const
    {
        const auto scan = scanner(pieces, std::move(poll));
        Offset high = before;
        for (Offset step = backwardStep; high > 0; step *= 2) {
            const Offset low = startAtOrBefore(pieces, high > step ? high - step : 0);
            if (const auto found = lastIn(*scan, low, high, before))
                return found;
            high = low;
        }
        return std::nullopt;
    }
};

TextSearch::TextSearch(SearchQuery query, const TextCodec& codec) : m_matcher(std::make_unique<Matcher>())
{
    Matcher& matcher = *m_matcher;
    matcher.query = std::move(query);
    matcher.utf8 = codec.isUtf8();
    const SearchQuery& q = matcher.query;
    if (q.pattern.empty())
        return;
    if (!matcher.utf8 && (q.regularExpression || !q.matchCase || q.wholeWord))
        matcher.tables.emplace(codec);
    const std::uint8_t* tables = matcher.tables ? matcher.tables->pcre2() : nullptr;
    const bool foldedScan = !q.matchCase && !q.wholeWord && !q.regularExpression;
    if (q.regularExpression) {
        matcher.program = std::make_unique<RegexProgram>(q.pattern, q.matchCase, q.wholeWord, matcher.utf8, tables);
    } else if (foldedScan && !matcher.utf8) {
        matcher.folded.emplace(q.pattern, matcher.tables->folding());
    } else if (foldedScan && foldsWithinAscii(q.pattern)) {
        matcher.folded.emplace(q.pattern, ByteFolding::ascii());
    } else if (foldedScan && isAscii(q.pattern)) {
        matcher.folded.emplace(q.pattern, ByteFolding::ascii());
        matcher.program = std::make_unique<RegexProgram>(quotedLiteral(q.pattern, true), false, false, true);
        matcher.foldedWithProgram = true;
    } else if (!q.matchCase || q.wholeWord) {
        // Bytes that are no UTF-8 cannot be in a UTF pattern: in UTF-8 text such a literal is
        // matched byte for byte, folding ASCII only.
        const bool utf8 = matcher.utf8 && isValidUtf8(q.pattern);
        const ByteFolding* folding = matcher.tables && !q.matchCase ? &matcher.tables->folding() : nullptr;
        matcher.program = std::make_unique<RegexProgram>(quotedLiteral(q.pattern, utf8, folding), q.matchCase,
                                                         q.wholeWord, utf8, tables);
    }
}

TextSearch::~TextSearch() = default;
TextSearch::TextSearch(TextSearch&&) noexcept = default;
TextSearch& TextSearch::operator=(TextSearch&&) noexcept = default;

const SearchQuery& TextSearch::query() const noexcept { return m_matcher->query; }

std::optional<TextSearch::Found> TextSearch::findNext(const TextBuffer& text, Offset from, bool wrap,
                                                     const std::atomic<bool>* cancelled) const
{
    if (m_matcher->query.pattern.empty())
        return std::nullopt;
    const PieceSequence pieces(text, 0, text.size());
    const auto scanner = m_matcher->scanner(pieces, pollFor(cancelled, {}, pieces.size()));
    from = std::min(from, pieces.size());
    if (const auto match = scanner->next(from, true))
        return Found{*match, false};
    if (!wrap || from == 0)
        return std::nullopt;
    // From `from` on the text was scanned above: going on from the start needs only the matches
    // that start before it, which for a literal end within its longest match (and a character
    // for the word boundary) past it.
    const SearchQuery& query = m_matcher->query;
    const Offset reach = from + longestLiteralMatch(query, m_matcher->utf8) + 4;
    if (query.regularExpression || reach >= pieces.size()) {
        if (const auto match = scanner->next(0, false))
            return Found{*match, true};
        return std::nullopt;
    }
    const PieceSequence head(text, 0, reach);
    if (const auto match = m_matcher->scanner(head, pollFor(cancelled, {}, head.size()))->next(0, false);
        match && match->from < from)
        return Found{*match, true};
    return std::nullopt;
}

std::optional<TextSearch::Found> TextSearch::findPrevious(const TextBuffer& text, Offset before, bool wrap,
                                                         const std::atomic<bool>* cancelled) const
{
    if (m_matcher->query.pattern.empty())
        return std::nullopt;
    const PieceSequence pieces(text, 0, text.size());
    before = std::min(before, pieces.size());
    const SearchScanner::Poll poll = pollFor(cancelled, {}, pieces.size());
    if (const auto match = m_matcher->previous(pieces, before, poll))
        return Found{*match, false};
    if (wrap && before < pieces.size()) {
        if (const auto match = m_matcher->previous(pieces, pieces.size(), poll))
            return Found{*match, true};
    }
    return std::nullopt;
}

namespace {

TextBuffer::Offset countIn(const TextSearch::Matcher& matcher, const PieceSequence& pieces,
                           const std::atomic<bool>* cancelled, const TextSearch::Progress& progress)
{
    if (matcher.query.pattern.empty())
        return 0;
    const auto scanner = matcher.scanner(pieces, pollFor(cancelled, progress, pieces.size()));
    Offset count = 0;
    forEachMatch(*scanner, 0, [&](const ByteSpan&) {
        ++count;
        return true;
    });
    if (progress)
        progress(pieces.size(), pieces.size());
    return count;
}

} // namespace

TextSearch::Offset TextSearch::count(const TextBuffer& text, const std::atomic<bool>* cancelled,
                                     const Progress& progress) const
{
    return countIn(*m_matcher, PieceSequence(text, 0, text.size()), cancelled, progress);
}

TextSearch::Offset TextSearch::count(const TextBuffer::Snapshot& snapshot, const std::atomic<bool>* cancelled,
                                     const Progress& progress) const
{
    return countIn(*m_matcher, PieceSequence(snapshot), cancelled, progress);
}

std::vector<ByteSpan> TextSearch::matchesIn(const TextBuffer& text, Offset from, Offset to) const
{
    std::vector<ByteSpan> matches;
    const SearchQuery& query = m_matcher->query;
    if (query.pattern.empty())
        return matches;
    // The rows on screen ask for the matches that start before `to`: the scan ends a stretch
    // past it, not at the text's end, which it would reach on every paint where nothing more
    // matches. A literal's match ends within its longest match (a character more for the word
    // boundary); a regular expression's is given a long stretch, past which a match that
    // started on screen is cut short where it shows.
    constexpr Offset regexStretch = 1 << 20;
    constexpr Offset boundaryBytes = 4;
    const Offset stretch = query.regularExpression ? regexStretch : longestLiteralMatch(query, m_matcher->utf8) + boundaryBytes;
    const Offset end = to >= text.size() - std::min(text.size(), stretch) ? text.size() : to + stretch;
    const PieceSequence pieces(text, 0, end);
    const auto scanner = m_matcher->scanner(pieces);
    forEachMatch(*scanner, std::min(from, pieces.size()), [&](const ByteSpan& match) {
        if (match.from >= to)
            return false;
        matches.push_back(match);
        return true;
    });
    return matches;
}

TextSearch::Offset TextSearch::replaceAll(TextBuffer& text, std::string_view replacement, Offset from, Offset to,
                                          TextSelection before, const std::atomic<bool>* cancelled,
                                          const Progress& progress) const
{
    const Matcher& matcher = *m_matcher;
    if (matcher.query.pattern.empty())
        return 0;
    to = std::min(to, text.size());
    from = std::min(from, to);
    const ReplacementTemplate bytesFor(replacement, matcher.query.regularExpression ? matcher.program.get() : nullptr);
    // The whole text is scanned, so that anchors, word boundaries and lookarounds see the text
    // around [from, to); the matches that lie inside it are replaced.
    const PieceSequence pieces(text, 0, text.size());
    const auto scanner = matcher.scanner(pieces, pollFor(cancelled, progress, pieces.size()));
    GrowthAllowance growth;
    std::string bytes;
    const Offset count = text.replaceSpans(from, to, [&](const TextBuffer::SpanReplacer& replace) {
        Offset replacedTo = from;
        forEachMatch(*scanner, from, [&](const ByteSpan& match) {
            if (match.to > to)
                return false;
            const ByteSpan span = wholeLineBreaks(pieces, match);
            // A match in the line break the last one took in whole is gone with it.
            if (span.from < replacedTo)
                return true;
            if (span.to > to)
                return false;
            bytes.clear();
            bytesFor.expand(*scanner, bytes);
            wholeLineBreaksIn(bytes);
            growth.add(bytes.size());
            replace(span.from, span.to, bytes);
            replacedTo = span.to;
            return true;
        });
    }, before);
    if (progress)
        progress(pieces.size(), pieces.size());
    return count;
}

std::optional<TextBuffer::HistoryStep> TextSearch::replaceMatch(TextBuffer& text, std::string_view replacement,
                                                          ByteSpan match, TextSelection before) const
{
    const Matcher& matcher = *m_matcher;
    if (matcher.query.pattern.empty() || match.to < match.from || match.to > text.size())
        return std::nullopt;
    const ReplacementTemplate bytesFor(replacement, matcher.query.regularExpression ? matcher.program.get() : nullptr);
    const PieceSequence pieces(text, 0, text.size());
    const auto scanner = matcher.scanner(pieces);
    if (!matcher.locate(pieces, *scanner, match))
        return std::nullopt;
    std::string bytes;
    bytesFor.expand(*scanner, bytes);
    wholeLineBreaksIn(bytes);
    const ByteSpan span = wholeLineBreaks(pieces, match);
    text.replace(span.from, span.to, bytes, before);
    const Offset end = span.from + bytes.size();
    return TextBuffer::HistoryStep{{end, end}, span.from, span.to - span.from, bytes.size()};
}
