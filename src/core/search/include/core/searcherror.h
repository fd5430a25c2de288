#pragma once

#include "core/exception.h"

#include <cstddef>
#include <optional>
#include <string>

// A search or replacement that cannot be done: a pattern that does not compile, an escape
// sequence or a replacement that is malformed, a regular expression that runs into the
// matcher's limits. `offset` is the byte in the pattern (or replacement) it is about, when
// there is one. The message is English; `reason` and `detail` let a caller that speaks the
// user's language say the same in its own words.
class SearchError : public Exception {
public:
    enum class Reason {
        // Our own escapes and replacement templates; `detail` as each says.
        HexEscapeDigits,        // \x without two hex digits
        UnicodeEscapeDigits,    // \u without four
        SurrogateEscape,        // \uD800 to \uDFFF: `detail` the four digits
        NoGroup,                // $N past the pattern's groups: `detail` the number
        GroupNameUnclosed,      // ${ without its }
        NoNamedGroup,           // ${name} the pattern lacks: `detail` the name
        // A regular expression the matcher does not compile, by its reason; `detail` is the
        // matcher's own English text, for the reasons not named here (Other).
        BackslashAtEnd,
        UnknownEscape,
        QuantifierOrder,
        QuantifierTooBig,
        NothingToRepeat,
        MissingBracket,
        ClassRangeOrder,
        UnknownPosixClass,
        MissingParenthesis,
        UnmatchedParenthesis,
        UnknownGroupSyntax,
        NoSubpattern,
        LookbehindNotFixedLength,
        GroupNameExpected,
        DuplicateGroupName,
        CodePointTooBig,
        NestedTooDeeply,
        PatternTooLarge,
        OtherPattern,
        // A match that runs into the matcher's limits for this text, by the limit; `detail` is
        // the matcher's English for it.
        MatchLimit,
        DepthLimit,
        HeapLimit,
        StackLimit,
        NoMemory,               // the matcher ran out of memory
        // Any other failure of the matcher: `detail` its English.
        OtherMatching,
    };

    [[gnu::noinline]] SearchError(Reason reason, std::string detail = {}, std::optional<std::size_t> offset = std::nullopt)
        : Exception(englishMessage(reason, detail), __builtin_return_address(0)), m_reason(reason),
          m_detail(std::move(detail)), m_offset(offset)
    {
    }
    Reason reason() const noexcept { return m_reason; }
    const std::string& detail() const noexcept { return m_detail; }
    std::optional<std::size_t> offset() const noexcept { return m_offset; }

    static std::string englishMessage(Reason reason, const std::string& detail);

private:
    Reason m_reason;
    std::string m_detail;
    std::optional<std::size_t> m_offset;
};
