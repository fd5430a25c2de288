#include "regexscanner.h"

#include "matchererror.h"
#include "regexprogram.h"

#include <algorithm>
#include <new>

namespace {

// A window copied over piece boundaries holds at least this much after where it starts, so
// that a scan over many small pieces copies in few steps.
constexpr std::uint64_t windowSize = 64 * 1024;

} // namespace

struct RegexScanner::Matching {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;

    ~Matching()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
};

RegexScanner::RegexScanner(const PieceSequence& pieces, const RegexProgram& program, Poll poll)
    : m_pieces(pieces), m_program(program), m_poll(std::move(poll)), m_matching(std::make_unique<Matching>())
{
    m_matching->data = pcre2_match_data_create_from_pattern(program.code, nullptr);
    m_matching->context = pcre2_match_context_create(nullptr);
    // The JIT's default stack of 32 KiB is soon used up by a pattern that nests or backtracks.
    m_matching->stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
    if (!m_matching->data || !m_matching->context || !m_matching->stack)
        throw std::bad_alloc();
    pcre2_jit_stack_assign(m_matching->context, nullptr, m_matching->stack);
}

RegexScanner::~RegexScanner() = default;


// Whether a subject may end at `offset`: between two whole characters, not between CR and LF.
// A scan that begins at such a place finds what a scan of the whole text finds there; one that
// began inside a character or in a run of bytes that are no UTF-8 could start a match where a
// scan of the whole text steps over.
bool RegexScanner::cleanCut(Offset offset) const
{
    if (offset == 0 || offset >= m_pieces.size())
        return true;
    const unsigned before = m_pieces.byteAt(offset - 1);
    const unsigned after = m_pieces.byteAt(offset);
    if (before == '\r' && after == '\n')
        return false;
    if (!m_program.utf8 || (before < 0x80 && after < 0x80))
        return true;
    return characterAt(offset) > 0 && characterEndingAt(offset);
}

// The length of the whole UTF-8 character at `offset`, 0 when there is none.
std::size_t RegexScanner::characterAt(Offset offset) const
{
    const unsigned lead = m_pieces.byteAt(offset);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length <= 1)
        return length;
    if (offset + length > m_pieces.size())
        return 0;
    std::string bytes;
    m_pieces.copy(offset, offset + length, bytes);
    return isValidUtf8(bytes) ? length : 0;
}

bool RegexScanner::characterEndingAt(Offset offset) const
{
    for (std::size_t length = 1; length <= 4 && length <= offset; ++length) {
        if (characterAt(offset - length) == length)
            return true;
    }
    return false;
}

// The nearest clean cut at `offset` or, within a few bytes, before or after it.
std::optional<TextBuffer::Offset> RegexScanner::safeCut(Offset offset, bool forward) const
{
    for (Offset step = 0; step < 64; ++step) {
        if (!forward && step > offset)
            break;
        const Offset at = forward ? offset + step : offset - step;
        if (cleanCut(at))
            return at;
        if (forward && at >= m_pieces.size())
            break;
    }
    return std::nullopt;
}

TextBuffer::Offset RegexScanner::afterCharacter(Offset offset) const
{
    const Offset size = m_pieces.size();
    if (offset >= size)
        return offset + 1;
    if (!m_program.namesCrOrLf && m_pieces.byteAt(offset) == '\r' && offset + 1 < size
        && m_pieces.byteAt(offset + 1) == '\n')
        return offset + 2;
    if (m_program.utf8) {
        const unsigned lead = m_pieces.byteAt(offset);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > 1 && offset + length <= size) {
            std::string bytes;
            m_pieces.copy(offset, offset + length, bytes);
            if (isValidUtf8(bytes))
                return offset + length;
        }
    }
    return offset + 1;
}

bool RegexScanner::covers(Offset from) const
{
    if (!m_haveSubject || from < m_subject.start || from > m_subject.end())
        return false;
    if (from == m_subject.end() && m_subject.end() < m_pieces.size())
        return false;
    return m_subject.start == 0 || from - m_subject.start >= m_program.context;
}

// A subject that holds `from` with the bytes a match there may look back at, and reaches
// `minimumEnd` at least: the piece itself where it holds all that, else a copied window.
void RegexScanner::takeSubject(Offset from, Offset minimumEnd)
{
    if (m_poll)
        m_poll(std::max(from, minimumEnd));
    const Offset size = m_pieces.size();
    const Offset context = m_program.context;
    m_haveSubject = true;
    m_subject.copy.clear();
    if (m_pieces.count() == 0) {
        m_subject.start = 0;
        m_subject.bytes = {};
        return;
    }
    const std::size_t index = std::min(m_pieces.indexOf(from), m_pieces.count() - 1);
    const Offset start = m_pieces.start(index);
    Offset end = m_pieces.end(index) == size ? size : safeCut(m_pieces.end(index), false).value_or(start);
    // A scan that stops at a limit reads past it only for a match that began before it.
    if (m_limit > from && m_limit < end)
        end = safeCut(m_limit, true).value_or(end);
    if ((start == 0 || from - start >= context) && minimumEnd <= end && (from < end || end == size)) {
        m_subject.start = start;
        m_subject.bytes = m_pieces.piece(index).substr(0, std::size_t(end - start));
        return;
    }
    const Offset first = from >= context ? from - context : 0;
    Offset last = std::min(size, std::max(minimumEnd, from + windowSize));
    // Past a long run of bytes that are no UTF-8 there may be no clean cut; the end then lies
    // in the run.
    last = safeCut(last, true).value_or(last);
    m_pieces.copy(first, last, m_subject.copy);
    m_subject.start = first;
    m_subject.bytes = m_subject.copy;
}

std::optional<ByteSpan> RegexScanner::next(Offset from, bool notEmptyAtFrom)
{
    // A pattern that matches all along finds millions of matches in one subject, each a call
    // of its own: the scan moves on every so many of them too, and a cancel is heard within
    // milliseconds however dense the matches.
    constexpr unsigned callsBetweenPolls = 4096;
    if (m_poll && ++m_callsSincePoll >= callsBetweenPolls) {
        m_callsSincePoll = 0;
        m_poll(from);
    }
    const Offset size = m_pieces.size();
    if (from > size)
        return std::nullopt;
    Offset at = from;
    Offset minimumEnd = std::min(size, at + 1);
    for (;;) {
        if (at >= m_limit)
            return std::nullopt;
        if (!covers(at) || m_subject.end() < minimumEnd)
            takeSubject(at, minimumEnd);
        const bool atTextEnd = m_subject.end() == size;
        // At the end of the text, soft partial matching finds what whole matching finds, but
        // without PCRE2's search for a code unit the match must hold, which misses matches
        // such as (?=b).*?b's in b (PCRE2 10.42): a partial match there is no match.
        std::uint32_t options = atTextEnd ? PCRE2_PARTIAL_SOFT : PCRE2_PARTIAL_HARD;
        // PCRE2's interpreter steps over the LF of a CR LF where no match could start; its JIT
        // does not in every mode for bytes, so the end of the text is matched the
        // interpreter's way there, and no scan finds what another one steps over.
        if (atTextEnd && !m_program.utf8)
            options |= PCRE2_NO_JIT;
        if (m_subject.start > 0)
            options |= PCRE2_NOTBOL;
        if (notEmptyAtFrom && at == from)
            options |= PCRE2_NOTEMPTY_ATSTART;
        const int result = pcre2_match(m_program.code, reinterpret_cast<PCRE2_SPTR>(m_subject.bytes.data()),
                                       m_subject.bytes.size(), PCRE2_SIZE(at - m_subject.start), options,
                                       m_matching->data, m_matching->context);
        if (result >= 0) {
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matching->data);
            if (m_subject.start + ovector[0] >= m_limit)
                return std::nullopt;
            return ByteSpan{m_subject.start + ovector[0], m_subject.start + std::max(ovector[0], ovector[1])};
        }
        if (result == PCRE2_ERROR_NOMATCH || (atTextEnd && result == PCRE2_ERROR_PARTIAL)) {
            if (atTextEnd)
                return std::nullopt;
            at = m_subject.end();
            minimumEnd = std::min(size, at + 1);
            continue;
        }
        if (result == PCRE2_ERROR_PARTIAL) {
            // The match may start no earlier than where this one did; it needs more text.
            const Offset started = m_subject.start + pcre2_get_startchar(m_matching->data);
            const Offset reached = m_subject.end();
            at = std::max(at, started);
            minimumEnd = std::min(size, reached + std::max(windowSize, reached - at));
            m_haveSubject = false;
            continue;
        }
        throw matchingError(result);
    }
}

std::optional<std::string_view> RegexScanner::group(unsigned number) const
{
    if (number > m_program.groups)
        return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matching->data);
    const PCRE2_SIZE from = ovector[2 * number];
    const PCRE2_SIZE to = ovector[2 * number + 1];
    if (from == PCRE2_UNSET || to < from)
        return std::nullopt;
    return m_subject.bytes.substr(from, to - from);
}
