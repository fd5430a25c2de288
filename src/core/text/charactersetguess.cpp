#include "core/charactersetguess.h"

#include "core/charactersets.h"
#include "utf8sequence.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <uchardet.h>

namespace {

// A text up to this size is looked at whole; of a larger one, about this much.
constexpr std::uint64_t wholeLook = 8 * 1024 * 1024;
constexpr std::uint64_t sampleLook = 4 * 1024 * 1024;
// A large text is sampled in parts of this size, a stretch at the head of each, of at least
// leastStretch bytes, so that a stretch holds whole lines.
constexpr std::size_t partSize = 1024 * 1024;
constexpr std::size_t leastStretch = 16 * 1024;
// uchardet decides on letter pairs: this many bytes of lines above ASCII are plenty, and it
// takes some milliseconds for them, a few per cent of a 100 MB load.
constexpr std::size_t linesForUchardet = 64 * 1024;

// UTF-8 wins over the 8-bit sets where its sequences outnumber the stray bytes four to one:
// an 8-bit text seldom forms a sequence at all (a capital with an accent followed by a sign).
constexpr std::uint64_t sequencesPerStrayByte = 4;

// How much of a part of `length` bytes of a text of `size` bytes is looked at.
std::size_t stretchOf(std::size_t length, std::uint64_t size)
{
    if (size <= wholeLook)
        return length;
    const double share = double(sampleLook) / double(size);
    return std::min(length, std::max(leastStretch, std::size_t(double(length) * share)));
}

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The bytes a UTF-8 sequence that starts with `lead` would take.
std::size_t expectedLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

std::string uchardetName(const std::string& lines)
{
    if (lines.empty())
        return {};
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), lines.data(), lines.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? name : "";
}

// uchardet's name for a set, as the program reads it. As browsers do (the WHATWG Encoding
// Standard), an ISO set whose Windows page is its superset is read as that page; and since the
// ISO sets have no characters at 0x80..0x9F, a text that holds such bytes (Windows programs put
// quotes, dashes and the euro sign there) is read in the Windows page of the same script.
std::string readingName(std::string named, bool controlRange)
{
    struct Sibling {
        std::string_view iso;
        std::string_view windows;
        bool always;
    };
    constexpr Sibling siblings[] = {
        {"ISO-8859-1", "WINDOWS-1252", true}, {"ASCII", "WINDOWS-1252", true},
        {"ISO-8859-9", "WINDOWS-1254", true}, {"TIS-620", "WINDOWS-874", true},
        {"ISO-8859-11", "WINDOWS-874", true}, {"ISO-8859-15", "WINDOWS-1252", false},
        {"ISO-8859-2", "WINDOWS-1250", false}, {"ISO-8859-7", "WINDOWS-1253", false},
        {"ISO-8859-8", "WINDOWS-1255", false}, {"ISO-8859-6", "WINDOWS-1256", false},
        {"ISO-8859-13", "WINDOWS-1257", false}, {"ISO-8859-4", "WINDOWS-1257", false},
    };
    for (const Sibling& sibling : siblings) {
        if (named == sibling.iso && (sibling.always || controlRange))
            return std::string(sibling.windows);
    }
    return named;
}

bool isUnicodeName(std::string_view name)
{
    return name.starts_with("UTF-") || name.starts_with("X-ISO-10646");
}

} // namespace

CharacterSetSampler::CharacterSetSampler(std::uint64_t size) : m_size(size) {}

void CharacterSetSampler::sample(const SourceAt& source)
{
    std::string stretch(stretchOf(std::size_t(std::min<std::uint64_t>(partSize, m_size)), m_size), '\0');
    bool lastWhole = true;   // the stretch before was its part's end
    for (std::uint64_t part = 0; part < m_size; part += partSize) {
        const std::size_t length = std::size_t(std::min<std::uint64_t>(partSize, m_size - part));
        const std::size_t wanted = stretchOf(length, m_size);
        const std::size_t got = source(part, stretch.data(), wanted);
        const std::string_view bytes(stretch.data(), got);
        if (part == 0)
            m_mark = bytes.starts_with("\xEF\xBB\xBF");
        look(bytes, lastWhole);
        if (got < wanted)
            break;   // cut meanwhile
        lastWhole = wanted == length;
    }
}

void CharacterSetSampler::look(std::string_view bytes, bool continuesLast)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* p = begin;
    // A stretch cut out of the text may start inside a sequence.
    if (!continuesLast) {
        while (p < end && isContinuation(*p))
            ++p;
    }
    const unsigned char* kept = begin;   // lines before this are with uchardet already
    while (p < end) {
        // Eight bytes at a time while they are ASCII, as most of an effects file is.
        std::uint64_t word = 0;
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0)) {
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (p >= kept && m_lines.size() < linesForUchardet)
            kept = keepLine(begin, p, end);
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceLength(p, end, codePoint);
        if (length > 1) {
            m_high += length;
            ++m_sequences;
            p += length;
            continue;
        }
        // A sequence the stretch cuts off is not counted against UTF-8.
        const std::size_t expected = expectedLength(*p);
        if (std::size_t(end - p) < expected && std::all_of(p + 1, end, isContinuation))
            break;
        if (*p <= 0x9F)
            ++m_controlRange;
        ++m_high;
        ++m_stray;
        ++p;
    }
}

// The line of the stretch [begin, end) that holds `at`, for uchardet; returns where it ends.
const unsigned char* CharacterSetSampler::keepLine(const unsigned char* begin, const unsigned char* at,
                                                   const unsigned char* end)
{
    const void* before = memrchr(begin, '\n', std::size_t(at - begin));
    const unsigned char* start = before ? static_cast<const unsigned char*>(before) + 1 : begin;
    const void* after = std::memchr(at, '\n', std::size_t(end - at));
    const unsigned char* stop = after ? static_cast<const unsigned char*>(after) + 1 : end;
    const std::size_t length = std::min(std::size_t(stop - start), linesForUchardet - m_lines.size());
    m_lines.append(reinterpret_cast<const char*>(start), length);
    return stop;
}

CharacterSetGuess CharacterSetSampler::guess(const TextCodec& locale, std::string_view language) const
{
    const TextCodec utf8("UTF-8");
    if (m_mark)
        return {utf8, {}};
    if (m_sequences > 0 && m_stray * sequencesPerStrayByte <= m_sequences)
        return {utf8, {}};
    if (m_high == 0)
        return {locale, {}};
    const std::string named = readingName(uchardetName(m_lines), m_controlRange > 0);
    if (!named.empty() && !isUnicodeName(named)) {
        if (std::optional<TextCodec> codec = TextCodec::find(named))
            return {std::move(*codec), {}};
    }
    const std::string lookalike = named.empty() || isUnicodeName(named) ? std::string() : named;
    if (lookalike.empty()) {
        if (const CharacterSet* page = windowsCodePageFor(language))
            return {*TextCodec::find(page->name), {}};
        if (!locale.isUtf8())
            return {locale, {}};
    }
    return {locale, lookalike};
}
