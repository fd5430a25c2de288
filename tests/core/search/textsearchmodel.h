#pragma once

// The search the slow and obvious way, on the text as one string: a literal by comparing at
// every offset, everything else by PCRE2 on the one contiguous subject, the pattern written
// out by hand. The differential test and the fuzz target hold TextSearch to it.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "core/linebreaks.h"
#include "core/textsearch.h"

#include <algorithm>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TextSearchModel {
public:
    using Offset = TextBuffer::Offset;

    // `regex` is the pattern as PCRE2 takes it, for a regular expression; a literal is quoted
    // here. A text in a single-byte set comes with the character tables of its set.
    TextSearchModel(const SearchQuery& query, const std::string& regex, const std::uint8_t* tables = nullptr)
        : m_query(query)
    {
        if (query.pattern.empty() || (!query.regularExpression && query.matchCase && !query.wholeWord))
            return;
        m_utf8 = !tables && (query.regularExpression || validUtf8(query.pattern));
        std::string pattern = query.regularExpression ? regex : quote(query.pattern);
        if (query.wholeWord)
            pattern = "(?:(?<!\\w)|(?!\\w))(?:" + pattern + ")(?:(?<!\\w)|(?!\\w))";
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_CRLF);
        pcre2_set_bsr(context, PCRE2_BSR_ANYCRLF);
        if (tables)
            pcre2_set_character_tables(context, tables);
        // Without PCRE2's shortcuts in finding where a match may start, some of which miss
        // matches ((?=b).*?b in b, PCRE2 10.42): the slow and obvious way.
        std::uint32_t options = PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX | PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_NO_START_OPTIMIZE
            | (query.matchCase ? 0 : PCRE2_CASELESS);
        if (m_utf8)
            options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset, context);
        pcre2_compile_context_free(context);
        // PCRE2 as the search runs it on the end of a text: the JIT for UTF-8, the interpreter
        // for bytes (the JIT's whole matching alone starts matches between CR and LF there).
        if (m_code && m_utf8)
            pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
        m_data = m_code ? pcre2_match_data_create_from_pattern(m_code, nullptr) : nullptr;
        if (m_code) {
            std::uint32_t crOrLf = 0;
            pcre2_pattern_info(m_code, PCRE2_INFO_HASCRORLF, &crOrLf);
            m_namesCrOrLf = crOrLf != 0;
        }
    }
    ~TextSearchModel()
    {
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
    }
    TextSearchModel(const TextSearchModel&) = delete;
    TextSearchModel& operator=(const TextSearchModel&) = delete;

    bool compiled() const { return m_query.pattern.empty() || !needsPcre() || m_code; }

    // The first match at `from` or after, not an empty one at `from` when `notEmpty`. Throws
    // SearchError when PCRE2 runs into a limit.
    std::optional<ByteSpan> next(const std::string& text, Offset from, bool notEmpty) const
    {
        if (m_query.pattern.empty() || from > text.size())
            return std::nullopt;
        if (!needsPcre()) {
            const auto at = text.find(m_query.pattern, std::size_t(from));
            if (at == std::string::npos)
                return std::nullopt;
            return ByteSpan{at, at + m_query.pattern.size()};
        }
        const int result = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                                       notEmpty ? PCRE2_NOTEMPTY_ATSTART : 0, m_data, nullptr);
        if (result == PCRE2_ERROR_NOMATCH)
            return std::nullopt;
        if (result < 0)
            throw SearchError(SearchError::Reason::MatchLimit, "limit");
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
        return ByteSpan{ovector[0], ovector[1]};
    }

    // The bytes of group `number` of the last match of next().
    std::optional<std::string> group(const std::string& text, unsigned number) const
    {
        if (!needsPcre())
            return number == 0 ? std::optional<std::string>(m_query.pattern) : std::nullopt;
        if (number >= pcre2_get_ovector_count(m_data))
            return std::nullopt;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
        if (ovector[2 * number] == PCRE2_UNSET)
            return std::nullopt;
        return text.substr(ovector[2 * number], ovector[2 * number + 1] - ovector[2 * number]);
    }

    // Perl's s///g from `from`.
    std::vector<ByteSpan> all(const std::string& text, Offset from = 0) const
    {
        std::vector<ByteSpan> found;
        bool notEmpty = false;
        while (const auto match = next(text, from, notEmpty)) {
            found.push_back(*match);
            notEmpty = match->from == match->to;
            from = match->to;
        }
        return found;
    }

    // Every place a match starts, each with the match a scan from there finds.
    std::vector<ByteSpan> everyStart(const std::string& text) const
    {
        std::vector<ByteSpan> found;
        for (auto match = next(text, 0, false); match; match = next(text, afterCharacter(text, match->from), false))
            found.push_back(*match);
        return found;
    }

    std::optional<ByteSpan> previous(const std::string& text, Offset before) const
    {
        std::optional<ByteSpan> best;
        for (const ByteSpan& match : everyStart(text)) {
            if (match.from < before && match.to <= before)
                best = match;
        }
        return best;
    }

    // The text with every match that lies in [from, to) replaced by `replacement` expanded (a
    // template for a regular expression: $N, ${N}, $$, \n, \r, \t, \\): the matches of the
    // whole text that a scan from `from` finds. A match that begins or ends between a CR and
    // its LF takes the whole line break, and a lone CR or LF in what it is given becomes CR LF.
    // `count` hears how many were replaced.
    std::string replaced(const std::string& text, const std::string& replacement, Offset from = 0,
                         Offset to = std::string::npos, Offset* count = nullptr) const
    {
        to = std::min<Offset>(to, text.size());
        const auto splits = [&](Offset at) { return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n'; };
        std::string out = text.substr(0, from);
        Offset at = from;
        Offset replacedCount = 0;
        bool notEmpty = false;
        Offset scan = from;
        while (const auto match = next(text, scan, notEmpty)) {
            if (match->to > to)
                break;
            notEmpty = match->from == match->to;
            scan = match->to;
            const Offset begin = splits(match->from) ? match->from - 1 : match->from;
            const Offset end = splits(match->to) ? match->to + 1 : match->to;
            if (begin < at)
                continue;
            if (end > to)
                break;
            out.append(text, at, begin - at);
            out += normaliseLineBreaksReference(expand(text, replacement));
            at = end;
            ++replacedCount;
        }
        out.append(text, at, std::string::npos);
        if (count)
            *count = replacedCount;
        return out;
    }

private:
    bool needsPcre() const { return m_query.regularExpression || !m_query.matchCase || m_query.wholeWord; }

    // Well-formed UTF-8 by the book: no overlong forms, no surrogates, nothing past U+10FFFF.
    static bool validUtf8(const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
            if (length == 0 || at + length > bytes.size())
                return false;
            char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (std::size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(bytes[at + i]);
                if ((next & 0xC0) != 0x80)
                    return false;
                c = c << 6 | (next & 0x3F);
            }
            if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
                return false;
            at += length;
        }
        return true;
    }

    std::string quote(const std::string& literal) const
    {
        std::string quoted;
        for (const char c : literal) {
            const auto byte = static_cast<unsigned char>(c);
            const bool alphanumeric = std::isalnum(byte) && byte < 0x80;
            if (alphanumeric || (m_utf8 && byte >= 0x80)) {
                quoted += c;
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x{%02x}", byte);
                quoted += escape;
            }
        }
        return quoted;
    }

    Offset afterCharacter(const std::string& text, Offset at) const
    {
        if (!m_namesCrOrLf && at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n')
            return at + 2;
        if (m_utf8 && at < text.size()) {
            const auto lead = static_cast<unsigned char>(text[at]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (length > 1 && at + length <= text.size() && validUtf8(text.substr(at, length)))
                return at + length;
        }
        return at + 1;
    }

    std::string expand(const std::string& text, const std::string& replacement) const
    {
        if (!m_query.regularExpression)
            return replacement;
        std::string out;
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            const char c = replacement[i];
            const char d = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
            if (c == '\\' && d) {
                out += d == 'n' ? std::string("\r\n") : d == 'r' ? std::string("\r") : d == 't' ? std::string("\t")
                    : d == '\\' ? std::string("\\") : std::string{c, d};
                ++i;
            } else if (c == '$' && d == '$') {
                out += '$';
                ++i;
            } else if (c == '$' && d == '{') {
                const std::size_t close = replacement.find('}', i);
                out += group(text, unsigned(std::stoul(replacement.substr(i + 2, close - i - 2)))).value_or("");
                i = close;
            } else if (c == '$' && std::isdigit(static_cast<unsigned char>(d))) {
                unsigned number = unsigned(d - '0');
                ++i;
                if (i + 1 < replacement.size() && std::isdigit(static_cast<unsigned char>(replacement[i + 1])))
                    number = number * 10 + unsigned(replacement[++i] - '0');
                out += group(text, number).value_or("");
            } else {
                out += c;
            }
        }
        return out;
    }

    SearchQuery m_query;
    bool m_utf8 = true;
    bool m_namesCrOrLf = false;
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
};
