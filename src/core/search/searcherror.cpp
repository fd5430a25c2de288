/*
 * Turns each reason into an English message, putting `detail` in where the message names it. The
 * limit reasons and NoMemory share one message, with `detail` in parentheses. Any other reason
 * returns `detail` alone.
 */
#include "core/searcherror.h"

std::string SearchError::englishMessage(Reason reason, const std::string& detail)
{
    switch (reason) {
    case Reason::HexEscapeDigits: return "\\x needs two hex digits";
    case Reason::UnicodeEscapeDigits: return "\\u needs four hex digits";
    case Reason::SurrogateEscape: return "\\u" + detail + " is no character";
    case Reason::NoGroup: return "The pattern has no group " + detail;
    case Reason::GroupNameUnclosed: return "${ without its }";
    case Reason::NoNamedGroup: return "The pattern has no group named " + detail;
    case Reason::MatchLimit:
    case Reason::DepthLimit:
    case Reason::HeapLimit:
    case Reason::StackLimit:
    case Reason::NoMemory: return "The regular expression is too complex for this text (" + detail + ")";
    default: return detail;
    }
}
