/*
 * Reads a sample through iconv into UTF-32, counts the characters above ASCII and the letters
 * among them, and sorts each letter into a script by code point range so that the most frequent
 * script names the reading. of builds a reading, which sameScript and closeTo compare with another
 * sample's reading, and windowsPageOfScript maps the chosen script to a code page.
 */
#include "samplereading.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

namespace {

using Script = SampleReading::Script;

// glibc's C.UTF-8 locale tells a letter of any script, whatever the process's locale is.
bool isLetter(char32_t c)
{
    // The locale is made once per process; if newlocale fails it stays null and no character
    // counts as a letter.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return unicode && iswalpha_l(wint_t(c), unicode) != 0;
}

Script scriptOf(char32_t c)
{
    // The ranges are tried in this order and the first match wins; a letter in none of them counts
    // toward None.
    if (c < 0x0250 || (c >= 0x1E00 && c <= 0x1EFF))
        return Script::Latin;
    if (c >= 0x0370 && c <= 0x03FF)
        return Script::Greek;
    if (c >= 0x0400 && c <= 0x052F)
        return Script::Cyrillic;
    if (c >= 0x0590 && c <= 0x05FF)
        return Script::Hebrew;
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFF))
        return Script::Arabic;
    if (c >= 0x0E00 && c <= 0x0E7F)
        return Script::Thai;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return Script::Japanese;
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF))
        return Script::Korean;
    if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF))
        return Script::Chinese;
    return Script::None;
}

// Japanese is written in kana and Chinese characters together: a text with any kana is
// Japanese, one with Chinese characters alone Chinese.
Script mostOf(const std::array<std::size_t, 10>& counts)
{
    // Korean text may also hold kana, so the kana rule does not apply once any Hangul is counted.
    if (counts[std::size_t(Script::Japanese)] > 0 && counts[std::size_t(Script::Korean)] == 0)
        return Script::Japanese;
    std::size_t best = 0;
    // Only a strictly greater count replaces the best so far, so a tie goes to the script earlier
    // in the enum (Latin 5 and Cyrillic 5 give Latin), and None wins unless some script outnumbers
    // it.
    for (std::size_t script = 1; script < counts.size(); ++script) {
        if (counts[script] > counts[best])
            best = script;
    }
    return Script(best);
}

char32_t sameLetter(char32_t c)
{
    switch (c) {
    case 0x015F: return 0x0219;   // ş as ș
    case 0x0163: return 0x021B;   // ţ as ț
    case 0x015E: return 0x0218;   // Ş as Ș
    case 0x0162: return 0x021A;   // Ţ as Ț
    default: return c;
    }
}

struct Converter {
    iconv_t handle;
    ~Converter()
    {
        if (handle != iconv_t(-1))
            iconv_close(handle);
    }
};

} // namespace

std::optional<SampleReading> SampleReading::of(std::string_view name, std::string_view bytes)
{
    // Converter closes the handle on every return below.
    const Converter converter{iconv_open("UTF-32LE", std::string(name).c_str())};
    if (converter.handle == iconv_t(-1))
        return std::nullopt;
    // A byte is at most two characters (a base letter and its mark) in every set.
    std::u32string text(2 * bytes.size() + 4, U'\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = text.size() * sizeof(char32_t);
    // EINVAL is iconv's report of an incomplete sequence at the end of the input; the characters
    // converted before it are kept.
    if (iconv(converter.handle, &in, &inLeft, &out, &outLeft) == std::size_t(-1) && errno != EINVAL)
        return std::nullopt;
    // outLeft is the unwritten tail of the buffer, so only the characters written remain.
    text.resize(text.size() - outLeft / sizeof(char32_t));
    SampleReading reading;
    std::array<std::size_t, 10> scripts{};
    for (const char32_t c : text) {
        if (c < 0x80)
            continue;
        if (c <= 0x9F)
            return std::nullopt;
        ++reading.m_high;
        if (isLetter(c)) {
            ++reading.m_letters;
            ++scripts[std::size_t(scriptOf(c))];
        }
    }
    reading.m_script = mostOf(scripts);
    reading.m_text = std::move(text);
    return reading;
}

bool SampleReading::closeTo(const SampleReading& other) const
{
    if (m_text.size() != other.m_text.size())
        return false;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (sameLetter(m_text[i]) != sameLetter(other.m_text[i]))
            ++differing;
    }
    // Positions are compared one by one; with 40 characters above ASCII in the larger reading, 5
    // differences pass (40 <= 40) and 6 fail (48 > 40).
    return differing * 8 <= std::max(m_high, other.m_high);
}

std::string_view SampleReading::windowsPageOfScript() const noexcept
{
    switch (m_script) {
    case Script::Cyrillic: return "WINDOWS-1251";
    case Script::Greek: return "WINDOWS-1253";
    case Script::Hebrew: return "WINDOWS-1255";
    case Script::Arabic: return "WINDOWS-1256";
    case Script::Thai: return "WINDOWS-874";
    default: return {};
    }
}
