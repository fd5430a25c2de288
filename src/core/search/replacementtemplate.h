#pragma once

#include "searchscanner.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RegexProgram;

// What Replace All puts in for each match: for a regular expression the template's text with
// its groups ($0..$99, ${name}, ${12}) filled in, $$ as a dollar, \n as CR LF, \r, \t and \\;
// for a literal the bytes as they are.
class ReplacementTemplate {
public:
    // Throws SearchError, with the offset, for a group the pattern does not have or a ${
    // without its }.
    ReplacementTemplate(std::string_view text, const RegexProgram* program);

    // The bytes for the match `scanner` found last, appended to `into`.
    void expand(const SearchScanner& scanner, std::string& into) const;
    // The bytes every match gets, for a template without groups; nothing for one with them.
    std::optional<std::string> fixed() const;

private:
    struct Part {
        std::string bytes;
        int group = -1;  // or the bytes, when there is none
    };
    void addBytes(std::string_view bytes);

    std::vector<Part> m_parts;
};
