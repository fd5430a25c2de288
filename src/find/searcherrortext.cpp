/*
 * Turns a SearchError into a message for the user. A private class gives the texts their
 * translation context. Its text() picks one translated sentence per reason and fills any %1 from
 * the error's detail. The five resource-limit reasons share one sentence, whose parenthesis
 * limitText() fills. Reasons with no sentence of their own give the detail as it came.
 * searchErrorText() is the only entry point from outside the anonymous namespace.
 */
#include "searcherrortext.h"

#include <QCoreApplication>

#include "core/searcherror.h"

namespace {

// The context the catalogues file these texts under.
class SearchErrorText {
    // Q_DECLARE_TR_FUNCTIONS gives the class a static tr() under the context "SearchErrorText"
    // without making it a QObject.
    Q_DECLARE_TR_FUNCTIONS(SearchErrorText)

public:
    static QString limitText(SearchError::Reason reason, const QString& detail);
    static QString text(const SearchError& error);
};

using Reason = SearchError::Reason;

// Only the five limit reasons have words here; any other reason gives `detail` back unchanged.
// text() calls this only from its limit cases, so it never reaches the default.
QString SearchErrorText::limitText(Reason reason, const QString& detail)
{
    switch (reason) {
    case Reason::MatchLimit: return tr("match limit exceeded");
    case Reason::DepthLimit: return tr("matching depth limit exceeded");
    case Reason::HeapLimit: return tr("heap limit exceeded");
    case Reason::StackLimit: return tr("JIT stack limit reached");
    case Reason::NoMemory: return tr("no more memory");
    default: return detail;
    }
}

QString SearchErrorText::text(const SearchError& error)
{
    // Converted once: the %1 cases and the final fallback both use it. For example, NoGroup with
    // the detail "3" reads "The pattern has no group 3".
    const QString detail = QString::fromStdString(error.detail());
    switch (error.reason()) {
    case Reason::HexEscapeDigits: return tr("\\x needs two hex digits");
    case Reason::UnicodeEscapeDigits: return tr("\\u needs four hex digits");
    case Reason::SurrogateEscape: return tr("\\u%1 is no character").arg(detail);
    case Reason::NoGroup: return tr("The pattern has no group %1").arg(detail);
    case Reason::GroupNameUnclosed: return tr("${ without its }");
    case Reason::NoNamedGroup: return tr("The pattern has no group named %1").arg(detail);
    case Reason::BackslashAtEnd: return tr("\\ at end of pattern");
    case Reason::UnknownEscape: return tr("unrecognized character follows \\");
    case Reason::QuantifierOrder: return tr("numbers out of order in {} quantifier");
    case Reason::QuantifierTooBig: return tr("number too big in {} quantifier");
    case Reason::NothingToRepeat: return tr("quantifier does not follow a repeatable item");
    case Reason::MissingBracket: return tr("missing terminating ] for character class");
    case Reason::ClassRangeOrder: return tr("range out of order in character class");
    case Reason::UnknownPosixClass: return tr("unknown POSIX class name");
    case Reason::MissingParenthesis: return tr("missing closing parenthesis");
    case Reason::UnmatchedParenthesis: return tr("unmatched closing parenthesis");
    case Reason::UnknownGroupSyntax: return tr("unrecognized character after (? or (?-");
    case Reason::NoSubpattern: return tr("reference to non-existent subpattern");
    case Reason::LookbehindNotFixedLength: return tr("lookbehind assertion is not fixed length");
    case Reason::GroupNameExpected: return tr("subpattern name expected");
    case Reason::DuplicateGroupName: return tr("two named subpatterns have the same name");
    case Reason::CodePointTooBig: return tr("character code point value in \\x{} or \\o{} is too large");
    case Reason::NestedTooDeeply: return tr("parentheses are too deeply nested");
    case Reason::PatternTooLarge: return tr("regular expression is too large");
    case Reason::MatchLimit:
    case Reason::DepthLimit:
    case Reason::HeapLimit:
    case Reason::StackLimit:
    case Reason::NoMemory:
        // The outer sentence wraps the limit's own words. For example, HeapLimit reads "The
        // regular expression is too complex for this text (heap limit exceeded)".
        return tr("The regular expression is too complex for this text (%1)").arg(limitText(error.reason(), detail));
    // These two break out of the switch, so their message is the detail itself.
    case Reason::OtherPattern:
    case Reason::OtherMatching: break;
    }
    // Also reached by any reason value that no case names.
    return detail;
}

}

// The class stays private to this file; callers reach the texts only through this function.
QString searchErrorText(const SearchError& error)
{
    return SearchErrorText::text(error);
}
