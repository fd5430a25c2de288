/*
 * Parses a replacement text once into a list of parts, each either literal bytes or a group
 * number, so each match needs no parsing again. expand walks the parts for each match, appending
 * the literal bytes and the scanner's bytes for each group. fixed joins the parts into one string
 * only when no part names a group. Without a program, the whole text becomes one literal part,
 * with its backslashes and dollars kept.
 */
#include "replacementtemplate.h"

#include "regexprogram.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void ReplacementTemplate::addBytes(std::string_view bytes)
{
    // A new part starts only when there is none yet or the last one is a group, so adjoining
    // literal bytes share one string: "a\tb" becomes a single part holding a, TAB and b.
    if (m_parts.empty() || m_parts.back().group >= 0)
        m_parts.push_back({});
    m_parts.back().bytes.append(bytes);
}

ReplacementTemplate::ReplacementTemplate(std::string_view text, const RegexProgram* program)
{
    if (!program) {
        addBytes(text);
        return;
    }
    const auto addGroup = [&](long number, std::size_t at) {
        // Group 0, the whole match, always passes. With two groups in the pattern, "$3" throws
        // NoGroup with "3" and the offset of its dollar.
        if (number > long(program->groups))
            throw SearchError(SearchError::Reason::NoGroup, std::to_string(number), at);
        m_parts.push_back({{}, int(number)});
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const bool last = at + 1 == text.size();
        // A backslash that is the text's last byte falls through to the final branch and is kept
        // as it is.
        if (c == '\\' && !last) {
            switch (text[at + 1]) {
            // \n gives CR LF, not a lone LF.
            case 'n': addBytes("\r\n"); break;
            case 'r': addBytes("\r"); break;
            case 't': addBytes("\t"); break;
            case '\\': addBytes("\\"); break;
            // An escape that is not listed keeps both of its bytes: "\q" stays "\q".
            default: addBytes(text.substr(at, 2)); break;
            }
            ++at;
        } else if (c == '$' && !last && text[at + 1] == '$') {
            addBytes("$");
            ++at;
        } else if (c == '$' && !last && isDigit(text[at + 1])) {
            // At most two digits are read: "$123" is group 12 followed by a literal "3".
            long number = text[at + 1] - '0';
            std::size_t end = at + 2;
            if (end < text.size() && isDigit(text[end]))
                number = number * 10 + (text[end++] - '0');
            addGroup(number, at);
            // This is one less than `end` because the loop's ++at steps onto `end`.
            at = end - 1;
        } else if (c == '$' && !last && text[at + 1] == '{') {
            const std::size_t close = text.find('}', at + 2);
            if (close == std::string_view::npos)
                throw SearchError(SearchError::Reason::GroupNameUnclosed, {}, at);
            const std::string name(text.substr(at + 2, close - at - 2));
            // A name of one or two digits, as in "${7}", is a group number. Any other name is
            // looked up in the compiled pattern, where a negative result means it has no such
            // group.
            if (!name.empty() && name.size() <= 2 && isDigit(name[0]) && (name.size() == 1 || isDigit(name[1]))) {
                addGroup(std::stol(name), at);
            } else {
                const int number = pcre2_substring_number_from_name(program->code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                if (number < 0)
                    throw SearchError(SearchError::Reason::NoNamedGroup, name, at);
                addGroup(number, at);
            }
            at = close;
        } else {
            addBytes(text.substr(at, 1));
        }
    }
}

void ReplacementTemplate::expand(const SearchScanner& scanner, std::string& into) const
{
    for (const Part& part : m_parts) {
        if (part.group < 0)
            into.append(part.bytes);
        else if (const auto bytes = scanner.group(unsigned(part.group)))
            into.append(*bytes);
    }
}

std::optional<std::string> ReplacementTemplate::fixed() const
{
    std::string bytes;
    for (const Part& part : m_parts) {
        if (part.group >= 0)
            return std::nullopt;
        bytes.append(part.bytes);
    }
    return bytes;
}
