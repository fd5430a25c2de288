#include "core/textsearch.h"

#include "core/replaceall.h"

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
#include "spanorder.h"
#include "wholewordscanner.h"
#include "wordcharacters.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <numeric>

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

// Looks at the cancel flag each time a scan moves on, on whichever thread the scan runs: a
// span's scan moves on at least once a slice.
SearchScanner::Poll pollFor(const std::atomic<bool>* cancelled)
{
    if (!cancelled)
        return {};
    return [cancelled](Offset) {
        if (cancelled->load(std::memory_order_relaxed))
            throw EAbort();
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

// Replace All's new text grows by the replacements and by the bytes and pieces between them;
// past what the memory allows (half of it, the rest for the step's tree and undo) it stops
// before the system refuses it or kills the program.
class GrowthAllowance {
public:
    GrowthAllowance() : m_room(memoryAllowance() / 2) {}
    // From any thread.
    void take(std::uint64_t bytes)
    {
        if (m_taken.fetch_add(bytes, std::memory_order_relaxed) + bytes > m_room)
            throw std::bad_alloc();
    }
    void release(std::uint64_t bytes) { m_taken.fetch_sub(bytes, std::memory_order_relaxed); }

private:
    std::uint64_t m_room;
    std::atomic<std::uint64_t> m_taken {0};
};

// One span's share of the allowance, taken from it a megabyte at a time: millions of matches
// on every core would otherwise all meet at one counter.
class AllowanceShare {
public:
    explicit AllowanceShare(GrowthAllowance& whole) : m_whole(&whole) {}
    // Before `bytes` more are made.
    void use(std::uint64_t bytes)
    {
        constexpr std::uint64_t chunk = 1024 * 1024;
        m_used += bytes;
        if (m_used <= m_taken)
            return;
        const std::uint64_t more = std::max(chunk, m_used - m_taken);
        m_whole->take(more);
        m_taken += more;
    }
    // What was made is thrown away.
    void giveBack()
    {
        m_whole->release(m_taken);
        m_taken = m_used = 0;
    }

private:
    GrowthAllowance* m_whole;
    std::uint64_t m_used = 0;
    std::uint64_t m_taken = 0;
};

// The first few matches of a span's scan are replaced into a part of their own, the rest into
// another: where the one scan from the start enters the span elsewhere and soon meets the
// span's own matches, only the first part is made again, not the whole span.
constexpr std::size_t headMatches = 15;

// What one of a span's two parts of Replace All has made.
struct PartMade {
    AllowanceShare share;
    // How far its replacements before the caret move it, and where in the old text it stands:
    // after a replacement that took it in.
    std::int64_t caretShift = 0;
    Offset caretAt = 0;

    // Made again from nothing.
    void restart(Offset caret)
    {
        share.giveBack();
        caretShift = 0;
        caretAt = caret;
    }
};

// What one span's task of Replace All keeps while it replaces, on cache lines of its own: the
// tasks write theirs at every match.
struct alignas(64) SpanRewrite {
    std::string bytes;  // the last match's new bytes
    PartMade head;
    PartMade body;
    // Where the last replacement ended: a match in the line break the last one took in whole
    // is gone with it.
    Offset replacedTo = 0;
    // How many matches the span's scan has found, and where the last replacement before the
    // body's first match ended: a head made again ends there too, or the body cannot follow it.
    std::size_t seen = 0;
    Offset bodyFrom = 0;
    // For a head made again: the match it stops before (the body's first) or after (the span's
    // last, where the body has none), and whether it got there as the first scan did.
    std::optional<ByteSpan> bodyFirst;
    std::optional<ByteSpan> ownLast;
    bool headJoined = false;
};

// What a template gives every match alike, its line breaks made whole; nothing when its groups
// make each match's own.
std::optional<std::string> fixedReplacement(const ReplacementTemplate& bytesFor)
{
    std::optional<std::string> bytes = bytesFor.fixed();
    if (bytes)
        wholeLineBreaksIn(*bytes);
    return bytes;
}

// What the scan of one span found: how many matches start in it (and before `mark`), the first
// few of them (for a scan that comes in from the span before to join; all of them for a job that
// wants them all) and the last. On cache lines of its own, since every task adds to its span's at
// each match.
struct alignas(64) SpanMatches {
    std::size_t remembered = 16;
    Offset mark = ~Offset(0);
    Offset count = 0;
    Offset before = 0;
    std::vector<ByteSpan> first;
    std::optional<ByteSpan> last;
    // False when the span was left out because a match that an earlier span's scan found
    // covers it whole: the join scans it where the one scan needs it.
    bool scanned = true;

    void add(const ByteSpan& match)
    {
        ++count;
        before += match.from < mark ? 1 : 0;
        if (first.size() < remembered)
            first.push_back(match);
        last = match;
    }

    // How many of the first `known` matches start before the mark.
    Offset firstBefore(std::size_t known) const
    {
        return Offset(std::count_if(first.begin(), first.begin() + std::ptrdiff_t(known),
                                    [this](const ByteSpan& match) { return match.from < mark; }));
    }
};

// Thrown out of a span's scan once it is useless; caught by its task.
struct SpanNotNeeded {};

// The poll a span's task scans with: `poll`, and after a wait for the tasks before it once it
// reads far past `limit`, a SpanNotNeeded when `useless` says so.
template <typename Useless>
SearchScanner::Poll spanPoll(const SearchScanner::Poll& poll, SpanOrder& order, std::size_t span, Offset limit,
                             Offset spanSize, Useless useless)
{
    return [&poll, &order, span, limit, spanSize, useless](Offset reached) {
        if (poll)
            poll(reached);
        if (SpanOrder::farPast(reached, limit, spanSize)) {
            order.waitForEarlier(span);
            if (useless())
                throw SpanNotNeeded();
        }
    };
}

// How far the matches each span's scan has found reach past the span's own limit, and which
// tasks have ended: a span that a match found before it covers whole is left to the join.
class SpanReach : public SpanOrder {
public:
    explicit SpanReach(std::size_t spans) : SpanOrder(spans), m_reach(spans) {}

    // Only a match that runs past its span's `limit` can cover a later span: the others are not
    // told, so that the tasks do not write to memory the others read at every match.
    void reached(std::size_t span, Offset limit, Offset to) noexcept
    {
        std::atomic<Offset>& reach = m_reach[span].to;
        if (to > limit && to > reach.load(std::memory_order_relaxed))
            reach.store(to, std::memory_order_relaxed);
    }
    // Whether a match found in a span before `span` reaches `limit`, the span's end.
    bool covered(std::size_t span, Offset limit) const noexcept
    {
        for (std::size_t before = 0; before < span; ++before) {
            if (m_reach[before].to.load(std::memory_order_relaxed) >= limit)
                return true;
        }
        return false;
    }

private:
    // Two cache lines each, as the processor fetches them in pairs.
    struct alignas(128) Reach {
        std::atomic<Offset> to {0};
    };
    std::vector<Reach> m_reach;
};

// Where the spans of a parallel scan of [from, end) start: every `spanSize` bytes, each start
// but the first moved on to where a scan may begin (not inside a character, not between CR and
// LF).
std::vector<Offset> spanStarts(const SearchScanner& scanner, Offset from, Offset end, Offset spanSize)
{
    std::vector<Offset> starts {from};
    spanSize = std::max<Offset>(spanSize, 1);
    for (Offset at = from + spanSize; at < end; at += spanSize) {
        if (const auto clean = scanner.cleanStart(at); clean && *clean > starts.back() && *clean < end)
            starts.push_back(*clean);
    }
    return starts;
}

Offset spanEnd(const std::vector<Offset>& starts, std::size_t span, Offset size)
{
    return span + 1 < starts.size() ? starts[span + 1] : size;
}

// Where a span's scan stops: the next span's start; the last one's at `finalLimit`.
Offset spanLimit(const std::vector<Offset>& starts, std::size_t span, Offset finalLimit)
{
    return span + 1 < starts.size() ? starts[span + 1] : finalLimit;
}

// No limit: the last span's scan finds an empty match at the very end too.
constexpr Offset noLimit = ~Offset(0);

std::vector<std::size_t> everySpan(const std::vector<Offset>& starts)
{
    std::vector<std::size_t> spans(starts.size());
    std::iota(spans.begin(), spans.end(), std::size_t(0));
    return spans;
}

// The bytes a job's spans have scanned, told to `progress` one thread at a time.
class SharedProgress {
public:
    SharedProgress(const TextSearch::Progress& progress, Offset total) : m_progress(progress), m_total(total) {}

    void add(Offset bytes)
    {
        m_done.fetch_add(bytes, std::memory_order_relaxed);
        if (!m_progress)
            return;
        const std::lock_guard<std::mutex> lock(m_lock);
        m_progress(std::min(m_done.load(std::memory_order_relaxed), m_total), m_total);
    }

private:
    const TextSearch::Progress m_progress;
    const Offset m_total;
    std::atomic<Offset> m_done {0};
    std::mutex m_lock;
};

} // namespace

struct TextSearch::Matcher {
    SearchQuery query;
    Parallelism parallelism;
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
    // A whole-word literal that the literal scan finds: each of its matches is tested for
    // boundaries with these.
    std::optional<WordCharacters> words;
    // A literal that neither begins with LF nor ends with CR: none of its matches begins or
    // ends inside a line break (no character set gives a letter's case partner to either).
    bool keepsLineBreaksWhole = false;

    std::unique_ptr<SearchScanner> scanner(const PieceSequence& pieces, SearchScanner::Poll poll = {}) const
    {
        auto scan = literalScanner(pieces, std::move(poll));
        if (words)
            return std::make_unique<WholeWordScanner>(pieces, std::move(scan), *words);
        return scan;
    }

    std::unique_ptr<SearchScanner> literalScanner(const PieceSequence& pieces, SearchScanner::Poll poll) const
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

    PieceSequence sequence(const TextBuffer& text, Offset from, Offset to) const
    {
        return PieceSequence(text, from, to);
    }

    // The first match a scan from `from` finds (not an empty one at `from` with `notEmpty`),
    // the spans from there on looked through on every core at once. A span's first match is
    // the scan's when no span before it has one.
    std::optional<ByteSpan> first(const PieceSequence& pieces, Offset from, bool notEmpty,
                                  const SearchScanner::Poll& poll) const
    {
        const std::vector<Offset> starts = spanStarts(*scanner(pieces), from, pieces.size(), parallelism.spanSize);
        std::vector<std::optional<ByteSpan>> found(starts.size());
        std::atomic<std::size_t> earliest {starts.size()};
        SpanOrder order(starts.size());
        runTasks(starts.size(), parallelism, [&](std::size_t span) {
            const SpanOrder::Task spanTask {&order, span};
            if (earliest.load(std::memory_order_relaxed) < span)
                return;
            const Offset limit = spanLimit(starts, span, noLimit);
            try {
                const auto scan = scanner(pieces, spanPoll(poll, order, span, limit, parallelism.spanSize, [&] {
                    return earliest.load() < span;
                }));
                scan->stopAt(limit);
                found[span] = scan->next(starts[span], notEmpty && span == 0);
            } catch (const SpanNotNeeded&) {
                return;
            }
            if (!found[span])
                return;
            std::size_t seen = earliest.load();
            while (span < seen && !earliest.compare_exchange_weak(seen, span)) {
            }
        });
        for (const std::optional<ByteSpan>& match : found) {
            if (match)
                return match;
        }
        return std::nullopt;
    }

    // The spans `spans` scanned each by a task of its own from its entry, which hands every
    // match it finds to `visit(span, scanner, match)` until that returns false; the bytes
    // scanned go to `progress`. With `reach`, a span that a match found before it covers whole
    // by the time its task starts is left out, marked so in `found`.
    template <typename Visit>
    void scanSpans(const PieceSequence& pieces, const std::vector<Offset>& starts, const std::vector<Offset>& entries,
                   const std::vector<std::size_t>& spans, Offset finalLimit, const SearchScanner::Poll& poll,
                   SharedProgress& progress, std::vector<SpanMatches>& found, SpanReach* reach, Visit&& visit) const
    {
        runTasks(spans.size(), parallelism, [&](std::size_t task) {
            const std::size_t span = spans[task];
            const Offset end = spanEnd(starts, span, pieces.size());
            const Offset limit = spanLimit(starts, span, finalLimit);
            const auto leaveOut = [&] {
                found[span].count = 0;
                found[span].before = 0;
                found[span].first.clear();
                found[span].last.reset();
                found[span].scanned = false;
            };
            const SpanOrder::Task spanTask {reach, span};
            if (reach && reach->covered(span, limit)) {
                leaveOut();
            } else {
                try {
                    const auto scan = scanner(pieces, reach ? spanPoll(poll, *reach, span, limit, parallelism.spanSize, [&] {
                        return reach->covered(span, limit);
                    }) : poll);
                    scan->stopAt(limit);
                    forEachMatch(*scan, entries[span], [&](const ByteSpan& match) {
                        found[span].add(match);
                        if (reach)
                            reach->reached(span, limit, match.to);
                        return visit(span, *scan, match);
                    });
                } catch (const SpanNotNeeded&) {
                    leaveOut();
                }
            }
            progress.add(end - std::min(end, entries[span]));
        });
    }

    // The spans' own matches joined into those of one scan from the start. A span that a match
    // from an earlier one reaches into (or that was left out) is scanned again from that
    // match's end (or its start), until the scan finds a match the span's own scan found: from
    // there on both find the same. Returns where the one scan enters each span, which spans it
    // scanned again, and how many matches it finds in all and before the spans' mark; with
    // `all` (the spans having remembered every match), those matches.
    struct Joined {
        std::vector<Offset> entries;
        std::vector<bool> again;
        // Of a span scanned again: which of its own first matches the one scan met, after
        // which both find the same; npos where it met none of them.
        std::vector<std::size_t> met;
        Offset count = 0;
        Offset before = 0;
    };
    Joined join(const PieceSequence& pieces, const std::vector<Offset>& starts, const std::vector<SpanMatches>& spans,
                Offset finalLimit, const SearchScanner::Poll& poll, std::vector<ByteSpan>* all = nullptr) const
    {
        Joined joined {starts, std::vector<bool>(starts.size(), false),
                       std::vector<std::size_t>(starts.size(), std::size_t(-1)), 0, 0};
        std::optional<ByteSpan> last;
        const auto takeOwn = [&](const SpanMatches& own, std::size_t known) {
            joined.count += own.count - known;
            joined.before += own.before - own.firstBefore(known);
            if (all)
                all->insert(all->end(), own.first.begin() + std::ptrdiff_t(known), own.first.end());
            last = own.last ? own.last : last;
        };
        for (std::size_t span = 0; span < starts.size(); ++span) {
            const SpanMatches& own = spans[span];
            const bool entered = last && last->to > starts[span];
            if (!entered && own.scanned) {
                takeOwn(own, 0);
                continue;
            }
            joined.again[span] = true;
            joined.entries[span] = entered ? last->to : starts[span];
            const Offset limit = spanLimit(starts, span, finalLimit);
            if (joined.entries[span] >= limit)
                continue;
            const auto scan = scanner(pieces, poll);
            scan->stopAt(limit);
            std::size_t known = 0;
            forEachMatch(*scan, joined.entries[span], [&](const ByteSpan& match) {
                while (known < own.first.size() && own.first[known].from < match.from)
                    ++known;
                if (known < own.first.size() && own.first[known] == match) {
                    joined.met[span] = known;
                    takeOwn(own, known);
                    return false;
                }
                ++joined.count;
                joined.before += match.from < own.mark ? 1 : 0;
                if (all)
                    all->push_back(match);
                last = match;
                return true;
            });
        }
        return joined;
    }

    // The matches a scan from `from` finds that start before `to`, a range of more than a span
    // looked through on every core at once.
    std::vector<ByteSpan> matchesIn(const PieceSequence& pieces, Offset from, Offset to) const
    {
        std::vector<ByteSpan> matches;
        if (to <= from || to - from <= parallelism.spanSize) {
            // The rows on screen: one scan, as every paint asks.
            forEachMatch(*scanner(pieces), from, [&](const ByteSpan& match) {
                if (match.from >= to)
                    return false;
                matches.push_back(match);
                return true;
            });
            return matches;
        }
        const std::vector<Offset> starts =
            spanStarts(*scanner(pieces), from, std::max(from, std::min(to, pieces.size())), parallelism.spanSize);
        std::vector<SpanMatches> spans(starts.size());
        for (SpanMatches& span : spans)
            span.remembered = std::size_t(-1);
        SharedProgress progress({}, 0);
        SpanReach reach(starts.size());
        scanSpans(pieces, starts, starts, everySpan(starts), to, {}, progress, spans, &reach,
                  [](std::size_t, const SearchScanner&, const ByteSpan&) { return true; });
        join(pieces, starts, spans, to, {}, &matches);
        return matches;
    }

    // The match starting last in [low, high) among those that end by `before`: the stretch cut
    // into spans looked through on every core at once, the last first.
    std::optional<ByteSpan> lastInSpans(const PieceSequence& pieces, SearchScanner& serial, Offset low, Offset high,
                                   Offset before, const SearchScanner::Poll& poll) const
    {
        const std::vector<Offset> starts = spanStarts(serial, low, high, parallelism.spanSize);
        if (starts.size() < 2 || parallelism.threadsFor(starts.size()) < 2) {
            serial.stopAt(high);
            return lastIn(serial, low, high, before);
        }
        std::vector<std::optional<ByteSpan>> found(starts.size());
        std::atomic<std::size_t> latest {0};
        runTasks(starts.size(), parallelism, [&](std::size_t task) {
            const std::size_t span = starts.size() - 1 - task;
            if (latest.load(std::memory_order_relaxed) > span)
                return;
            const Offset limit = spanLimit(starts, span, high);
            const auto scan = scanner(pieces, poll);
            scan->stopAt(limit);
            found[span] = lastIn(*scan, starts[span], limit, before);
            if (!found[span])
                return;
            std::size_t seen = latest.load();
            while (span > seen && !latest.compare_exchange_weak(seen, span)) {
            }
        });
        for (auto match = found.rbegin(); match != found.rend(); ++match) {
            if (*match)
                return *match;
        }
        return std::nullopt;
    }

    std::optional<ByteSpan> previous(const PieceSequence& pieces, Offset before, SearchScanner::Poll poll = {}) const
    {
        const auto scan = scanner(pieces, poll);
        Offset high = before;
        for (Offset step = backwardStep; high > 0; step *= 2) {
            const Offset low = startAtOrBefore(pieces, high > step ? high - step : 0);
            if (const auto found = lastInSpans(pieces, *scan, low, high, before, poll))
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
    matcher.keepsLineBreaksWhole = !q.regularExpression && q.pattern.front() != '\n' && q.pattern.back() != '\r';
    if (!matcher.utf8 && (q.regularExpression || !q.matchCase || q.wholeWord))
        matcher.tables.emplace(codec);
    const std::uint8_t* tables = matcher.tables ? matcher.tables->pcre2() : nullptr;
    const bool foldedScan = !q.matchCase && !q.regularExpression;
    // Bytes that are no UTF-8 cannot be in a UTF pattern: in UTF-8 text such a literal is
    // matched byte for byte, folding ASCII only, its words those of ASCII.
    const bool utf8 = matcher.utf8 && isValidUtf8(q.pattern);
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
    } else if (!q.matchCase) {
        // PCRE2 alone folds the case of letters beyond ASCII; it tests the word boundaries then too.
        const ByteFolding* folding = matcher.tables ? &matcher.tables->folding() : nullptr;
        matcher.program = std::make_unique<RegexProgram>(quotedLiteral(q.pattern, utf8, folding), false, q.wholeWord,
                                                         utf8, tables);
        return;
    }
    if (q.wholeWord && !q.regularExpression)
        matcher.words.emplace(utf8, tables);
}

TextSearch::~TextSearch() = default;
TextSearch::TextSearch(TextSearch&&) noexcept = default;
TextSearch& TextSearch::operator=(TextSearch&&) noexcept = default;

const SearchQuery& TextSearch::query() const noexcept { return m_matcher->query; }

void TextSearch::setParallelism(Parallelism parallelism) noexcept { m_matcher->parallelism = parallelism; }

std::optional<TextSearch::Found> TextSearch::findNext(const TextBuffer& text, Offset from, bool wrap,
                                                     const std::atomic<bool>* cancelled) const
{
    if (m_matcher->query.pattern.empty())
        return std::nullopt;
    const Matcher& matcher = *m_matcher;
    const PieceSequence pieces = matcher.sequence(text, 0, text.size());
    const auto poll = pollFor(cancelled);
    from = std::min(from, pieces.size());
    if (const auto match = matcher.first(pieces, from, true, poll))
        return Found{*match, false};
    if (!wrap || from == 0)
        return std::nullopt;
    // From `from` on the text was scanned above: going on from the start needs only the matches
    // that start before it, which for a literal end within its longest match (and a character
    // for the word boundary) past it.
    const SearchQuery& query = m_matcher->query;
    const Offset reach = from + longestLiteralMatch(query, m_matcher->utf8) + 4;
    if (query.regularExpression || reach >= pieces.size()) {
        if (const auto match = matcher.first(pieces, 0, false, poll))
            return Found{*match, true};
        return std::nullopt;
    }
    const PieceSequence head = matcher.sequence(text, 0, reach);
    if (const auto match = matcher.first(head, 0, false, poll); match && match->from < from)
        return Found{*match, true};
    return std::nullopt;
}

std::optional<TextSearch::Found> TextSearch::findPrevious(const TextBuffer& text, Offset before, bool wrap,
                                                         const std::atomic<bool>* cancelled) const
{
    if (m_matcher->query.pattern.empty())
        return std::nullopt;
    const PieceSequence pieces = m_matcher->sequence(text, 0, text.size());
    before = std::min(before, pieces.size());
    const SearchScanner::Poll poll = pollFor(cancelled);
    if (const auto match = m_matcher->previous(pieces, before, poll))
        return Found{*match, false};
    if (wrap && before < pieces.size()) {
        if (const auto match = m_matcher->previous(pieces, pieces.size(), poll))
            return Found{*match, true};
    }
    return std::nullopt;
}

namespace {

TextSearch::Tally countIn(const TextSearch::Matcher& matcher, const PieceSequence& pieces,
                          const std::atomic<bool>* cancelled, const TextSearch::Progress& progress,
                          Offset mark = noLimit)
{
    if (matcher.query.pattern.empty())
        return {};
    const auto poll = pollFor(cancelled);
    const std::vector<Offset> starts =
        spanStarts(*matcher.scanner(pieces), 0, pieces.size(), matcher.parallelism.spanSize);
    std::vector<SpanMatches> spans(starts.size());
    for (SpanMatches& span : spans)
        span.mark = mark;
    SharedProgress shared(progress, pieces.size());
    SpanReach reach(starts.size());
    matcher.scanSpans(pieces, starts, starts, everySpan(starts), noLimit, poll, shared, spans, &reach,
                      [](std::size_t, const SearchScanner&, const ByteSpan&) { return true; });
    const auto joined = matcher.join(pieces, starts, spans, noLimit, poll);
    if (progress)
        progress(pieces.size(), pieces.size());
    return {joined.count, joined.before};
}

} // namespace

TextSearch::Offset TextSearch::count(const TextBuffer& text, const std::atomic<bool>* cancelled,
                                     const Progress& progress) const
{
    return countIn(*m_matcher, m_matcher->sequence(text, 0, text.size()), cancelled, progress).total;
}

TextSearch::Offset TextSearch::count(const TextBuffer::Snapshot& snapshot, const std::atomic<bool>* cancelled,
                                     const Progress& progress) const
{
    return countIn(*m_matcher, PieceSequence(snapshot), cancelled, progress).total;
}

TextSearch::Tally TextSearch::tally(const TextBuffer::Snapshot& snapshot, Offset mark,
                                    const std::atomic<bool>* cancelled, const Progress& progress) const
{
    return countIn(*m_matcher, PieceSequence(snapshot), cancelled, progress, mark);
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
    const PieceSequence pieces = m_matcher->sequence(text, 0, end);
    return m_matcher->matchesIn(pieces, std::min(from, pieces.size()), to);
}

// What Replace All keeps from its making to its commit. The whole text is scanned, so that
// anchors, word boundaries and lookarounds see the text around [from, to); the matches that lie
// inside it are replaced. Each span's new bytes are made by its own task from the span's start,
// its first matches' in a head part and the rest in a body part. Where the one scan from the
// start enters a span elsewhere (a match from the span before reaches into it), that span's
// head is made again from there, or the whole span where the one scan does not meet the span's
// own matches within its head.
struct ReplaceAll::Job {
    Job(const TextSearch::Matcher& matcher, TextBuffer& text, std::string_view replacement, Offset from, Offset to,
        std::optional<Offset> caret)
        : matcher(matcher), to(std::min(to, text.size())), from(std::min(from, this->to)), caret(caret),
          bytesFor(replacement, matcher.query.regularExpression ? matcher.program.get() : nullptr),
          fixed(fixedReplacement(bytesFor)), pieces(matcher.sequence(text, 0, text.size())),
          rewrite(text, this->from, this->to)
    {
    }

    const TextSearch::Matcher& matcher;
    const Offset to;
    const Offset from;
    std::optional<Offset> caret;
    const ReplacementTemplate bytesFor;
    // A replacement without groups is the same for every match.
    const std::optional<std::string> fixed;
    // The text as it was when the job was made, read by run() on whichever thread.
    const PieceSequence pieces;
    TextBuffer::Rewrite rewrite;

    // Made by run().
    std::vector<Offset> starts;
    std::vector<TextBuffer::Rewrite::Part> parts;
    GrowthAllowance growth;
    std::vector<SpanMatches> spans;
    std::vector<SpanRewrite> rewrites;
    bool ran = false;

    Offset oldCaret() const { return caret.value_or(0); }

    // A body's blocks are about as large as its span, which a replacement of like length fills,
    // and large enough for huge pages; a head's hold a few matches. What a block does not fill
    // is given back.
    static constexpr Offset headRoom = 64 << 10;
    Offset partRoom(std::size_t span) const
    {
        return std::max<Offset>(spanEnd(starts, span, to) - starts[span] + (64 << 10), 4 << 20);
    }

    void run(const SearchScanner::Poll& poll, const Progress& progress)
    {
        starts = spanStarts(*matcher.scanner(pieces), from, to, matcher.parallelism.spanSize);
        parts.reserve(2 * starts.size());
        for (std::size_t span = 0; span < starts.size(); ++span) {
            parts.push_back(rewrite.part(starts[span], headRoom));
            parts.push_back(rewrite.part(starts[span], partRoom(span)));
        }
        spans.resize(starts.size());
        for (SpanMatches& span : spans)
            span.remembered = headMatches + 1;
        rewrites.reserve(starts.size());
        for (const Offset start : starts)
            rewrites.push_back(SpanRewrite {{}, {AllowanceShare(growth), 0, oldCaret()},
                                            {AllowanceShare(growth), 0, oldCaret()}, start, 0, 0, std::nullopt,
                                            std::nullopt, false});
        SharedProgress shared(progress, to - from);
        const Offset limit = to + 1;
        SpanReach reach(starts.size());
        matcher.scanSpans(pieces, starts, starts, everySpan(starts), limit, poll, shared, spans, &reach,
                          [&](std::size_t span, const SearchScanner& scanner, const ByteSpan& match) {
                              SpanRewrite& state = rewrites[span];
                              if (state.seen == headMatches)
                                  state.bodyFrom = state.replacedTo;
                              return replace(span, state.seen++ < headMatches, scanner, match);
                          });
        makeAgain(matcher.join(pieces, starts, spans, limit, poll), poll);
        if (progress)
            progress(pieces.size(), pieces.size());
    }

    // `match`, found by the scan of `span`, replaced into its head part or its body part;
    // false once the scan has gone past [from, to).
    bool replace(std::size_t span, bool head, const SearchScanner& scanner, const ByteSpan& match)
    {
        if (match.to > to)
            return false;
        SpanRewrite& state = rewrites[span];
        const ByteSpan whole = matcher.keepsLineBreaksWhole ? match : wholeLineBreaks(pieces, match);
        if (whole.from < state.replacedTo)
            return true;
        if (whole.to > to)
            return false;
        if (!fixed) {
            state.bytes.clear();
            bytesFor.expand(scanner, state.bytes);
            wholeLineBreaksIn(state.bytes);
        }
        const std::string_view bytes = fixed ? std::string_view(*fixed) : std::string_view(state.bytes);
        PartMade& made = head ? state.head : state.body;
        made.share.use(TextBuffer::Rewrite::Part::costOf(whole.from - state.replacedTo, bytes));
        parts[2 * span + (head ? 0 : 1)].replace(whole.from, whole.to, bytes);
        state.replacedTo = whole.to;
        if (caret && whole.from < *caret) {
            made.caretShift += std::int64_t(bytes.size()) - std::int64_t(whole.to - whole.from);
            made.caretAt = std::max(made.caretAt, whole.to);
        }
        return true;
    }

    // The spans made again: their heads, or the whole span.
    enum class Again { No, Head, Whole };

    // The spans the one scan enters elsewhere made again from where it enters them. A head that
    // does not end where the body begins is made again with the whole span.
    void makeAgain(const TextSearch::Matcher::Joined& joined, const SearchScanner::Poll& poll)
    {
        std::vector<Again> again(starts.size(), Again::No);
        for (std::size_t span = 0; span < starts.size(); ++span) {
            if (joined.again[span])
                again[span] = spans[span].scanned && joined.met[span] <= headMatches ? Again::Head : Again::Whole;
        }
        const Offset limit = to + 1;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::size_t> moved;
            for (std::size_t span = 0; span < starts.size(); ++span) {
                if (again[span] != Again::No) {
                    restart(span, again[span], joined.entries[span]);
                    moved.push_back(span);
                }
            }
            if (moved.empty())
                break;
            SharedProgress quiet({}, to - from);
            matcher.scanSpans(pieces, starts, joined.entries, moved, limit, poll, quiet, spans, nullptr,
                              [&](std::size_t span, const SearchScanner& scanner, const ByteSpan& match) {
                                  return replaceAgain(span, again[span], scanner, match);
                              });
            for (const std::size_t span : moved)
                again[span] = again[span] == Again::Head && !rewrites[span].headJoined ? Again::Whole : Again::No;
        }
    }

    // The span's head (or all of it) made again from nothing, from `entry` on.
    void restart(std::size_t span, Again again, Offset entry)
    {
        SpanRewrite& state = rewrites[span];
        const SpanMatches& own = spans[span];
        state.head.restart(oldCaret());
        if (again == Again::Whole) {
            state.body.restart(oldCaret());
            parts[2 * span + 1] = rewrite.part(starts[span], 0);
        }
        parts[2 * span] = rewrite.part(entry, again == Again::Whole ? partRoom(span) : headRoom);
        state.bodyFirst = own.count > headMatches ? std::optional<ByteSpan>(own.first[headMatches]) : std::nullopt;
        state.ownLast = own.last;
        state.headJoined = false;
        // An entry that is a match's end between CR and LF: the break went with that match.
        state.replacedTo = entry + (splitsLineBreak(pieces, entry) ? 1 : 0);
    }

    // A match of the one scan in a span made again: a head stops before the body's first match
    // (or after the span's last, where the body has none), joined to the body where it got
    // there as the span's own scan did.
    bool replaceAgain(std::size_t span, Again again, const SearchScanner& scanner, const ByteSpan& match)
    {
        SpanRewrite& state = rewrites[span];
        if (again == Again::Whole)
            return replace(span, true, scanner, match);
        if (state.bodyFirst && match == *state.bodyFirst) {
            state.headJoined = state.replacedTo == state.bodyFrom;
            return false;
        }
        const bool more = replace(span, true, scanner, match);
        if (!state.bodyFirst && state.ownLast && match == *state.ownLast) {
            state.headJoined = true;
            return false;
        }
        return more;
    }

    // Where the caret stands in the new text of `size` bytes.
    Offset newCaret(Offset size) const
    {
        Offset at = oldCaret();
        std::int64_t shift = 0;
        for (const SpanRewrite& state : rewrites) {
            for (const PartMade* made : {&state.head, &state.body}) {
                at = std::max(at, made->caretAt);
                shift += made->caretShift;
            }
        }
        return Offset(std::clamp<std::int64_t>(std::int64_t(at) + shift, 0, std::int64_t(size)));
    }
};

ReplaceAll::ReplaceAll(const TextSearch& search, TextBuffer& text, std::string_view replacement, Offset from,
                       Offset to, std::optional<Offset> caret)
    : m_text(text), m_caret(caret.value_or(0))
{
    if (!search.m_matcher->query.pattern.empty())
        m_job = std::make_unique<Job>(*search.m_matcher, text, replacement, from, to, caret);
}

ReplaceAll::~ReplaceAll() = default;

void ReplaceAll::run(const std::atomic<bool>* cancelled, const Progress& progress)
{
    if (!m_job || m_job->ran)
        return;
    m_job->ran = true;
    m_job->run(pollFor(cancelled), progress);
}

ReplaceAll::Offset ReplaceAll::commit(TextSelection before)
{
    if (!m_job || !m_job->ran)
        return 0;
    const Offset count = m_job->rewrite.commit(m_job->parts, before);
    if (m_job->caret)
        m_caret = m_job->newCaret(m_text.size());
    m_job.reset();
    return count;
}

ReplaceAll::Offset ReplaceAll::caret() const noexcept { return m_caret; }

TextSearch::Offset TextSearch::replaceAll(TextBuffer& text, std::string_view replacement, Offset from, Offset to,
                                          TextSelection before, const std::atomic<bool>* cancelled,
                                          const Progress& progress, Offset* caret) const
{
    ReplaceAll job(*this, text, replacement, from, to, caret ? std::optional<Offset>(*caret) : std::nullopt);
    job.run(cancelled, progress);
    const Offset count = job.commit(before);
    if (caret)
        *caret = job.caret();
    return count;
}

std::optional<TextBuffer::HistoryStep> TextSearch::replaceMatch(TextBuffer& text, std::string_view replacement,
                                                          ByteSpan match, TextSelection before) const
{
    const Matcher& matcher = *m_matcher;
    if (matcher.query.pattern.empty() || match.to < match.from || match.to > text.size())
        return std::nullopt;
    const ReplacementTemplate bytesFor(replacement, matcher.query.regularExpression ? matcher.program.get() : nullptr);
    const PieceSequence pieces = matcher.sequence(text, 0, text.size());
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
