#include "core/charactersetguess.h"

#include "core/charactersets.h"
#include "samplereading.h"
#include "sevenbitsets.h"
#include "utf8sequence.h"

#include <algorithm>
#include <vector>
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
// uchardet decides on letter pairs: a few kilobytes of lines above ASCII tell a set as well as
// the whole text, and it takes some 0.7 us a byte of 8-bit letters (64 KB of Hebrew took it
// 33 ms), so it gets this much, a kilobyte of a line at most.
constexpr std::size_t linesForUchardet = 4 * 1024;
constexpr std::size_t lineForUchardet = 1024;
// Stray bytes that outnumber the UTF-8 sequences this far decide for an 8-bit set: the rest of
// the sample is not looked at.
constexpr std::uint64_t strayBytesThatDecide = 4096;
// A stateful 7-bit set shows its escapes in the text's first lines.
constexpr std::size_t headForEscapes = 64 * 1024;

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
        {"ISO-8859-2", "WINDOWS-1250", false}, {"ISO-8859-16", "WINDOWS-1250", false}, {"ISO-8859-7", "WINDOWS-1253", false},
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
        if (decided())
            break;
        const std::size_t got = source(part, stretch.data(), wanted);
        const std::string_view bytes(stretch.data(), got);
        m_looked += got;
        if (part == 0) {
            m_mark = bytes.starts_with("\xEF\xBB\xBF");
            m_sevenBit = sevenBitSetOf(bytes.substr(0, headForEscapes));
        }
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
        if (m_stray % strayBytesThatDecide == 0 && decided())
            break;
    }
}

// An 8-bit text whose stray bytes far outnumber its UTF-8 sequences, with its lines for uchardet.
bool CharacterSetSampler::decided() const noexcept
{
    return m_stray >= strayBytesThatDecide && m_sequences < m_stray && m_lines.size() >= linesForUchardet;
}

// The line of the stretch [begin, end) that holds `at`, for uchardet; returns where it ends.
const unsigned char* CharacterSetSampler::keepLine(const unsigned char* begin, const unsigned char* at,
                                                   const unsigned char* end)
{
    const void* before = memrchr(begin, '\n', std::size_t(at - begin));
    const unsigned char* start = before ? static_cast<const unsigned char*>(before) + 1 : begin;
    const void* after = std::memchr(at, '\n', std::size_t(end - at));
    const unsigned char* stop = after ? static_cast<const unsigned char*>(after) + 1 : end;
    std::size_t length = std::min({std::size_t(stop - start), lineForUchardet, linesForUchardet - m_lines.size()});
    // A line cut short ends after a space, never inside a character of several bytes.
    if (length < std::size_t(stop - start)) {
        const void* space = memrchr(start, ' ', length);
        length = space ? std::size_t(static_cast<const unsigned char*>(space) - start) + 1 : 0;
        m_lines.append(reinterpret_cast<const char*>(start), length);
        m_lines += '\n';
        return stop;
    }
    m_lines.append(reinterpret_cast<const char*>(start), length);
    return stop;
}

namespace {

// The Windows code pages a Windows in the user's language writes its text in, by the names iconv
// and the table of sets may give them, the first the program holds taken.
std::vector<std::string_view> languagePages(std::string_view language)
{
    if (const CharacterSet* page = windowsCodePageFor(language))
        return {page->name};
    const std::string_view code = language.substr(0, 2);
    if (code == "ja")
        return {"CP932", "SHIFT_JIS"};
    if (code == "ko")
        return {"CP949", "UHC", "EUC-KR"};
    if (code == "zh") {
        const bool traditional = language.starts_with("zh_TW") || language.starts_with("zh_HK") || language.starts_with("zh_MO");
        if (traditional)
            return {"CP950", "BIG5"};
        return {"CP936", "GBK", "GB18030"};
    }
    return {};
}

std::optional<TextCodec> languagePage(std::string_view language)
{
    for (const std::string_view name : languagePages(language)) {
        if (std::optional<TextCodec> codec = TextCodec::find(name))
            return codec;
    }
    return std::nullopt;
}

// Whether the text is better read as `rival` than as `named`, a set uchardet named that reads it
// too: letters of one script in both, and more of them read as letters in `rival`, or as many and
// the two readings nearly the same (Dutch's ï in Windows-1252 is ď in Windows-1250, its other
// letters alike).
bool readsBetter(const SampleReading& rival, const SampleReading& named)
{
    if (!rival.sameScript(named) || rival.letters() < named.letters())
        return false;
    return rival.letters() > named.letters() || rival.closeTo(named);
}

// The Windows code page of the script a set of the table is for.
std::string_view windowsPageOf(std::string_view name)
{
    const CharacterSet* set = characterSetNamed(name);
    if (!set)
        return {};
    switch (set->script) {
    case Script::Western: return "WINDOWS-1252";
    case Script::CentralEuropean: return "WINDOWS-1250";
    case Script::Cyrillic: return "WINDOWS-1251";
    case Script::Greek: return "WINDOWS-1253";
    case Script::Turkish: return "WINDOWS-1254";
    case Script::Hebrew: return "WINDOWS-1255";
    case Script::Arabic: return "WINDOWS-1256";
    case Script::Baltic: return "WINDOWS-1257";
    case Script::Vietnamese: return "WINDOWS-1258";
    case Script::Thai: return "WINDOWS-874";
    default: return {};
    }
}

// The sets that hold all of another's characters and more, which uchardet does not tell apart
// from it: a Ukrainian text in KOI8-U is named KOI8-R.
std::string_view supersetOf(std::string_view name)
{
    constexpr std::pair<std::string_view, std::string_view> supersets[] = {
        {"KOI8-R", "KOI8-U"}, {"SHIFT_JIS", "CP932"}, {"EUC-KR", "CP949"}, {"BIG5", "CP950"}, {"GB2312", "CP936"},
    };
    for (const auto& [set, superset] : supersets) {
        if (set == name)
            return superset;
    }
    return {};
}

} // namespace

CharacterSetGuess CharacterSetSampler::guess(const TextCodec& locale, std::string_view language) const
{
    const TextCodec utf8("UTF-8");
    if (m_mark)
        return {utf8, {}};
    if (m_sequences > 0 && m_stray * sequencesPerStrayByte <= m_sequences)
        return {utf8, {}};
    const std::optional<TextCodec> page = languagePage(language);
    if (m_high == 0) {
        if (m_sevenBit.empty())
            return {locale, {}};
        if (std::optional<TextCodec> codec = TextCodec::find(m_sevenBit))
            return {std::move(*codec), {}};
        return {locale, m_sevenBit};
    }
    const std::string named = readingName(uchardetName(m_lines), m_controlRange > 0);
    const std::optional<SampleReading> namedReading =
        named.empty() || isUnicodeName(named) ? std::nullopt : SampleReading::of(named, m_lines);
    if (namedReading) {
        // The user's language's page, the Windows page of the script uchardet saw, and a set
        // that holds more than the one named, where one reads the text as well as the rarer
        // neighbour uchardet named.
        const std::optional<TextCodec> held = TextCodec::find(named);
        std::vector<std::string> rivals;
        if (page)
            rivals.push_back(page->charsetName());
        rivals.emplace_back(held ? windowsPageOf(held->charsetName()) : std::string_view());
        rivals.emplace_back(namedReading->windowsPageOfScript());
        const std::string_view superset = supersetOf(named);
        rivals.emplace_back(superset);
        for (const std::string& rival : rivals) {
            if (rival.empty() || rival == named)
                continue;
            const std::optional<SampleReading> rivalReading = SampleReading::of(rival, m_lines);
            // A superset only where the text holds what it has more of.
            const bool better = rivalReading && readsBetter(*rivalReading, *namedReading)
                && (rival != superset || rivalReading->letters() > namedReading->letters());
            if (better) {
                if (std::optional<TextCodec> codec = TextCodec::find(rival))
                    return {std::move(*codec), {}};
            }
        }
        if (held)
            return {*held, {}};
    }
    // A set of several bytes a character that the text reads in, but that the program does not hold.
    const std::string lookalike = namedReading ? named : std::string();
    if (lookalike.empty() && page)
        return {*page, {}};
    if (lookalike.empty() && !locale.isUtf8())
        return {locale, {}};
    return {locale, lookalike};
}

// A sample with fewer bytes above ASCII than one in this many is mostly ASCII.
constexpr std::uint64_t bytesPerHighByteOfAsciiText = 64;

bool CharacterSetSampler::watchedForLaterBytes() const noexcept
{
    if (m_mark || m_looked >= m_size)
        return false;
    const bool utf8 = m_sequences > 0 && m_stray * sequencesPerStrayByte <= m_sequences;
    return (m_high == 0 || utf8) && m_high * bytesPerHighByteOfAsciiText < m_looked;
}

CharacterSetGuess CharacterSetSampler::guessAgain(const CharacterSetWatch& watch, const TextCodec& locale,
                                                  std::string_view language) const
{
    CharacterSetSampler whole(m_size);
    {
        const std::lock_guard<std::mutex> lock(watch.m_lock);
        whole.m_high = watch.m_high;
        whole.m_sequences = watch.m_sequences;
        whole.m_stray = watch.m_stray;
        whole.m_controlRange = watch.m_controlRange;
        whole.m_lines = watch.m_lines;
    }
    return whole.guess(locale, language);
}

namespace {

// Whether `part` holds a byte above ASCII: 32 bytes a step, as fast as the bytes come.
bool holdsHighBytes(std::string_view part)
{
    const char* p = part.data();
    const char* const end = p + part.size();
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    for (; end - p >= 32; p += 32) {
        std::uint64_t words[4];
        std::memcpy(words, p, 32);
        if (((words[0] | words[1] | words[2] | words[3]) & highBits) != 0)
            return true;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

void CharacterSetWatch::look(std::string_view part)
{
    if (!holdsHighBytes(part))
        return;
    CharacterSetSampler counted(part.size());
    counted.look(part, false);
    const std::lock_guard<std::mutex> lock(m_lock);
    m_high += counted.m_high;
    m_sequences += counted.m_sequences;
    m_stray += counted.m_stray;
    m_controlRange += counted.m_controlRange;
    if (counted.m_stray > 0) {
        m_lines.append(counted.m_lines, 0, linesForUchardet - std::min(linesForUchardet, m_lines.size()));
        m_contradicted.store(true, std::memory_order_relaxed);
    }
}
