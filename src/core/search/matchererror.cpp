/*
 * Turns PCRE2 error codes into SearchError values that carry the program's own reason and PCRE2's
 * message text. patternError serves compile failures, mapping each code through patternReason and
 * keeping the pattern offset. matchingError serves failures during a match, giving each resource
 * limit and memory exhaustion its own reason. Any code left unnamed falls back to a general reason
 * but still carries PCRE2's message.
 */
#include "matchererror.h"

#include <string>

// The width must be defined before pcre2.h so that the unsuffixed names resolve to the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

std::string matcherText(int code)
{
    PCRE2_UCHAR buffer[256];
    // A negative result is an error code (unknown code or a truncated message) and yields the
    // fallback text rather than an empty or partial string.
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length > 0 ? std::string(reinterpret_cast<const char*>(buffer), std::size_t(length)) : "unknown error";
}

using Reason = SearchError::Reason;

// The reasons a user meets while typing a pattern; the rest keep PCRE2's English.
Reason patternReason(int code)
{
    switch (code) {
    case PCRE2_ERROR_END_BACKSLASH: return Reason::BackslashAtEnd;
    case PCRE2_ERROR_UNKNOWN_ESCAPE: return Reason::UnknownEscape;
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER: return Reason::QuantifierOrder;
    case PCRE2_ERROR_QUANTIFIER_TOO_BIG: return Reason::QuantifierTooBig;
    case PCRE2_ERROR_QUANTIFIER_INVALID: return Reason::NothingToRepeat;
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return Reason::MissingBracket;
    case PCRE2_ERROR_CLASS_RANGE_ORDER: return Reason::ClassRangeOrder;
    case PCRE2_ERROR_UNKNOWN_POSIX_CLASS: return Reason::UnknownPosixClass;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: return Reason::MissingParenthesis;
    case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS: return Reason::UnmatchedParenthesis;
    case PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY: return Reason::UnknownGroupSyntax;
    case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE: return Reason::NoSubpattern;
    case PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH: return Reason::LookbehindNotFixedLength;
    case PCRE2_ERROR_SUBPATTERN_NAME_EXPECTED: return Reason::GroupNameExpected;
    case PCRE2_ERROR_DUPLICATE_SUBPATTERN_NAME: return Reason::DuplicateGroupName;
    case PCRE2_ERROR_CODE_POINT_TOO_BIG: return Reason::CodePointTooBig;
    // Both nesting codes, from the parser's depth limit and its stack check, read as one reason.
    case PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP:
    case PCRE2_ERROR_PARENTHESES_STACK_CHECK: return Reason::NestedTooDeeply;
    case PCRE2_ERROR_PATTERN_TOO_LARGE: return Reason::PatternTooLarge;
    // Codes outside this list still keep PCRE2's own message through matcherText.
    default: return Reason::OtherPattern;
    }
}

}

SearchError patternError(int code, std::size_t offset)
{
    // The offset is stored as given; callers supply the byte of the user's pattern to name.
    return SearchError(patternReason(code), matcherText(code), offset);
}

SearchError matchingError(int code)
{
    switch (code) {
    case PCRE2_ERROR_MATCHLIMIT: return SearchError(Reason::MatchLimit, matcherText(code));
    case PCRE2_ERROR_DEPTHLIMIT: return SearchError(Reason::DepthLimit, matcherText(code));
    case PCRE2_ERROR_HEAPLIMIT: return SearchError(Reason::HeapLimit, matcherText(code));
    case PCRE2_ERROR_JIT_STACKLIMIT: return SearchError(Reason::StackLimit, matcherText(code));
    case PCRE2_ERROR_NOMEMORY: return SearchError(Reason::NoMemory, matcherText(code));
    default: return SearchError(Reason::OtherMatching, matcherText(code));
    }
}
