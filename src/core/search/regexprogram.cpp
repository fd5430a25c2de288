#include "regexprogram.h"

#include "literalfinder.h"
#include "matchererror.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// The pattern as PCRE2 gets it, with for each of its bytes the byte of the user's pattern it
// comes from, so that a compile error names the place the user typed.
struct Rewritten {
    std::string pattern;
    std::vector<std::size_t> origin;
    // Where the groups that are still open at the pattern's end and its open class begin: the
    // place to name for a missing ) or ], which PCRE2 finds only at the end.
    std::vector<std::size_t> openGroups;
    std::optional<std::size_t> openClass;

    void add(std::string_view bytes, std::size_t from)
    {
        pattern.append(bytes);
        origin.insert(origin.end(), bytes.size(), from);
    }
};

// A \n outside a character class stands for the text's line break, CR LF; \Q...\E and classes
// are passed over as they are.
Rewritten rewrite(std::string_view pattern, bool wholeWord)
{
    // No letter, digit or underscore on both sides: a boundary whatever the match starts or
    // ends with.
    constexpr std::string_view boundary = "(?:(?<!\\w)|(?!\\w))";
    Rewritten out;
    if (wholeWord)
        out.add(std::string(boundary) + "(?:", 0);
    bool inClass = false;
    bool quoting = false;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (quoting) {
            if (c == '\\' && at + 1 < pattern.size() && pattern[at + 1] == 'E') {
                out.add("\\E", at);
                ++at;
                quoting = false;
            } else {
                out.add(std::string_view(&pattern[at], 1), at);
            }
            continue;
        }
        if (c == '\\' && at + 1 < pattern.size()) {
            const char escaped = pattern[at + 1];
            if (escaped == 'n' && !inClass)
                out.add("(?:\\r\\n)", at);
            else
                out.add(pattern.substr(at, 2), at);
            quoting = escaped == 'Q';
            ++at;
            continue;
        }
        if (c == '(' && !inClass)
            out.openGroups.push_back(at);
        if (c == ')' && !inClass && !out.openGroups.empty())
            out.openGroups.pop_back();
        if (c == '[' && !inClass) {
            inClass = true;
            out.openClass = at;
            out.add("[", at);
            // A ] first in the class (after an optional ^) is one of its characters.
            std::size_t next = at + 1;
            if (next < pattern.size() && pattern[next] == '^')
                out.add("^", next++);
            if (next < pattern.size() && pattern[next] == ']')
                out.add("]", next++);
            at = next - 1;
            continue;
        }
        if (c == ']' && inClass) {
            inClass = false;
            out.openClass.reset();
        }
        out.add(std::string_view(&pattern[at], 1), at);
    }
    if (quoting)
        out.add("\\E", pattern.size());
    if (wholeWord)
        out.add(")" + std::string(boundary), pattern.size());
    out.origin.push_back(pattern.size());
    return out;
}

} // namespace

RegexProgram::RegexProgram(std::string_view pattern, bool matchCase, bool wholeWord, bool utf8,
                           const std::uint8_t* tables)
    : utf8(utf8)
{
    const Rewritten rewritten = rewrite(pattern, wholeWord);
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> settings(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!settings)
        throw std::bad_alloc();
    pcre2_set_newline(settings.get(), PCRE2_NEWLINE_CRLF);
    pcre2_set_bsr(settings.get(), PCRE2_BSR_ANYCRLF);
    // A pattern that starts with .* is otherwise tried at line starts only, which would make
    // where a scan begins matter for what it finds: a scan over pieces begins at many places.
    // ^ also matches after a line break that ends the text, where the pane shows an empty last
    // line, and so also at the end of a piece, where PCRE2 would not call it a partial match.
    std::uint32_t options = PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX | PCRE2_NO_DOTSTAR_ANCHOR;
    if (!matchCase)
        options |= PCRE2_CASELESS;
    if (utf8)
        options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    else if (tables)
        pcre2_set_character_tables(settings.get(), tables);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rewritten.pattern.data()), rewritten.pattern.size(), options,
                         &error, &errorOffset, settings.get());
    if (!code) {
        std::size_t at = rewritten.origin[std::min<std::size_t>(errorOffset, rewritten.origin.size() - 1)];
        if (error == PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS && !rewritten.openGroups.empty())
            at = rewritten.openGroups.back();
        else if (error == PCRE2_ERROR_MISSING_SQUARE_BRACKET && rewritten.openClass)
            at = *rewritten.openClass;
        throw patternError(error, at);
    }
    // Without JIT (a machine PCRE2 has none for) the interpreter runs the same pattern.
    pcre2_jit_compile(code, PCRE2_JIT_PARTIAL_SOFT | PCRE2_JIT_PARTIAL_HARD);
    std::uint32_t lookbehind = 0;
    std::uint32_t crOrLf = 0;
    pcre2_pattern_info(code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind);
    pcre2_pattern_info(code, PCRE2_INFO_HASCRORLF, &crOrLf);
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    context = std::uint64_t(lookbehind) * (utf8 ? 4 : 1) + 16;
    namesCrOrLf = crOrLf != 0;
}

RegexProgram::~RegexProgram()
{
    pcre2_code_free(code);
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p;
        std::size_t length = 0;
        unsigned min = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (std::size_t(end - p) < length)
            return false;
        unsigned codePoint = c & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (p[i] & 0x3F);
        }
        if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

std::string quotedLiteral(std::string_view literal, bool utf8, const ByteFolding* folding)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto escaped = [](unsigned char byte) { return std::string("\\x{") + hex[byte >> 4] + hex[byte & 15] + '}'; };
    std::string quoted;
    for (const char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        const std::string alike = folding ? folding->alike(byte) : std::string();
        if (alike.size() > 2) {
            quoted += '[';
            for (const char same : alike)
                quoted += escaped(static_cast<unsigned char>(same));
            quoted += ']';
        } else if (alphanumeric || (utf8 && byte >= 0x80)) {
            quoted += c;
        } else {
            quoted += escaped(byte);
        }
    }
    return quoted;
}
