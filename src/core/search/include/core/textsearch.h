#pragma once

#include "core/parallelism.h"
#include "core/searcherror.h"
#include "core/textbuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TextCodec;

// What to look for: the pattern as bytes of the text's character set (the caller encodes what
// the user typed through the text's codec, and expands escape sequences with expandEscapes
// when the user asked for them), and how to match it.
struct SearchQuery {
    std::string pattern;
    bool matchCase = true;
    // The match starts and ends at a word boundary: no letter, digit or underscore on both
    // sides of either end.
    bool wholeWord = false;
    // The pattern is a regular expression (PCRE2 syntax); otherwise it is the bytes to find.
    bool regularExpression = false;

    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

// `typed` with its escape sequences expanded: \n as CR LF (the text's line break), \r, \t, \\,
// \uXXXX as the code point encoded by `encode` (the pane's codec), \xHH as the one byte HH.
// A backslash before anything else stays as it is. A \u or \x without its hex digits, or a \u
// of half a surrogate pair, throws SearchError with the offset of its backslash.
std::string expandEscapes(std::string_view typed, const std::function<std::string(char32_t)>& encode);
std::string expandEscapes(std::string_view typed, const TextCodec& codec);

// A query made ready to run over a TextBuffer or a snapshot of one. It never joins the text:
// it scans the pieces where they lie, and a match that straddles pieces is found as in one
// contiguous text. The matches of a text are those a scan from its start finds one after the
// other, each where the last one ended (after an empty one, not empty at the same place
// again): Perl's s///g.
//
// Every function is const and keeps its state on its own stack, so one TextSearch may count
// on a snapshot in one thread while another thread finds in the live text. A count, a Find
// Next over a long stretch and a Replace All cut the text into spans and scan them on every
// core at once, each span from its start, and join what they found into exactly what one scan
// from the start finds: where a match reaches into the next span, that span's matches are
// taken from the first one a scan on from the match's end shares with them.
class TextSearch {
public:
    using Offset = TextBuffer::Offset;
    using Progress = std::function<void(Offset done, Offset total)>;

    // Compiles the query for a text in `codec`'s set: in UTF-8, or in a single-byte set where a
    // regular expression takes each byte as the character it decodes to, and letters, digits,
    // case and words are those of that character, whatever the locale's set. Throws
    // SearchError (with the offset in the pattern) when it does not compile. An empty pattern
    // finds nothing.
    TextSearch(SearchQuery query, const TextCodec& codec);
    ~TextSearch();
    TextSearch(TextSearch&&) noexcept;
    TextSearch& operator=(TextSearch&&) noexcept;

    const SearchQuery& query() const noexcept;

    // How the jobs spread over the cores; set before the search is shared with other threads.
    void setParallelism(Parallelism parallelism) noexcept;

    struct Found {
        ByteSpan match;
        bool wrapped = false;  // found only by going on from the other end of the text
        friend bool operator==(const Found&, const Found&) = default;
    };
    // The first match that starts at `from` or after it, other than an empty one at `from`
    // (so that searching on from a match's end moves on); with `wrap`, else the first one in
    // the text. Both this and findPrevious throw EAbort once `cancelled` is true, which they
    // look at each time the scan moves on to another stretch of the text.
    std::optional<Found> findNext(const TextBuffer& text, Offset from, bool wrap,
                                  const std::atomic<bool>* cancelled = nullptr) const;
    // The match that starts last among those ending at `before` or earlier, other than an
    // empty one at `before`; with `wrap`, else the last one in the text. A match is what a
    // scan finds starting where it starts.
    std::optional<Found> findPrevious(const TextBuffer& text, Offset before, bool wrap,
                                      const std::atomic<bool>* cancelled = nullptr) const;

    // How many matches the text (or the snapshot, for a count off the GUI thread) holds.
    // Throws EAbort once `cancelled` is true; `progress` hears of the bytes scanned.
    Offset count(const TextBuffer& text, const std::atomic<bool>* cancelled = nullptr,
                 const Progress& progress = {}) const;
    Offset count(const TextBuffer::Snapshot& snapshot, const std::atomic<bool>* cancelled = nullptr,
                 const Progress& progress = {}) const;

    // How many matches the snapshot holds, and how many of them start before `mark` (the match
    // shown, for its place among them), found by the one count. Throws as count does.
    struct Tally {
        Offset total = 0;
        Offset before = 0;
        friend bool operator==(const Tally&, const Tally&) = default;
    };
    Tally tally(const TextBuffer::Snapshot& snapshot, Offset mark, const std::atomic<bool>* cancelled = nullptr,
                const Progress& progress = {}) const;

    // The matches a scan from `from` finds that start before `to`: the rows on screen.
    std::vector<ByteSpan> matchesIn(const TextBuffer& text, Offset from, Offset to) const;

    // Every match that lies in [from, to) replaced, as one undo step that gives back the text
    // and `before`; the matches are those of the whole text, their anchors, word boundaries
    // and lookarounds judged in it, that a scan from `from` finds. For a regular expression
    // `replacement` is a template: $0..$99 and ${name} (or ${12}) for groups, $$ for a dollar,
    // \n for CR LF, \r, \t and \\; for a literal it is the bytes to put in. Every line break
    // stays CR LF: a lone CR or LF in what a match is given becomes CR LF, and a match that
    // begins or ends between a CR and its LF takes in the whole line break. Nothing changes
    // when it throws: SearchError for a malformed template or a limit hit, EAbort once
    // `cancelled` is true, std::bad_alloc before the new text outgrows what the memory allows.
    // Returns how many matches were replaced; `caret`, given, moves with the text to stand at the
    // same place in the new one (after the last replacement before it or around it). All on the
    // calling thread: for a text a window shows, ReplaceAll runs the job on another one.
    Offset replaceAll(TextBuffer& text, std::string_view replacement, Offset from, Offset to,
                      TextSelection before = {}, const std::atomic<bool>* cancelled = nullptr,
                      const Progress& progress = {}, Offset* caret = nullptr) const;
    Offset replaceAll(TextBuffer& text, std::string_view replacement, TextSelection before = {},
                      const std::atomic<bool>* cancelled = nullptr, const Progress& progress = {}) const
    {
        return replaceAll(text, replacement, 0, text.size(), before, cancelled, progress);
    }

    // The match `match` (as findNext or findPrevious gave it) replaced as Replace All would
    // replace it, its groups and lookarounds seen in the whole text, as one undo step that
    // gives back the text and `before`. Returns the step (the caret after the new bytes), or
    // nothing (and nothing changes) when that match is no longer there. Throws as replaceAll
    // does.
    std::optional<TextBuffer::HistoryStep> replaceMatch(TextBuffer& text, std::string_view replacement,
                                                        ByteSpan match, TextSelection before = {}) const;

    struct Matcher;  // known to the core only

private:
    friend class ReplaceAll;
    std::unique_ptr<Matcher> m_matcher;
};
