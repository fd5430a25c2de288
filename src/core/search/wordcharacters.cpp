/*
 * Compiles an anchored PCRE2 \w pattern once and answers whether one character is a word
 * character: with UTF and Unicode properties in UTF-8 mode, otherwise with the given character
 * tables. Single-byte answers are precomputed into a byte table, and Probe owns the match data
 * that each caller needs to run the shared compiled code.
 */
#include "wordcharacters.h"

#include <memory>
#include <new>

WordCharacters::WordCharacters(bool utf8, const std::uint8_t* tables) : m_utf8(utf8)
{
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> settings(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!settings)
        throw std::bad_alloc();
    // Anchoring makes \w match only at the character's first byte.
    std::uint32_t options = PCRE2_ANCHORED;
    if (utf8)
        options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    else if (tables)
        pcre2_set_character_tables(settings.get(), tables);
    constexpr std::string_view pattern = "\\w";
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &errorOffset,
                           settings.get());
    if (!m_code)
        throw std::bad_alloc();
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
    // The probe needs m_code, so it comes after compiling.
    const Probe probe(*this);
    // In UTF-8 mode only ASCII bytes are tabled, since a higher byte is no whole character.
    for (int byte = 0; byte < (utf8 ? 0x80 : 0x100); ++byte) {
        const char c = char(byte);
        m_bytes[std::size_t(byte)] = probe.isWord(std::string_view(&c, 1));
    }
}

WordCharacters::~WordCharacters()
{
    pcre2_code_free(m_code);
}

bool WordCharacters::matches(std::string_view character, pcre2_match_data* data) const
{
    // A negative result is either no match or an error, and both count as no word character.
    return pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(character.data()), character.size(), 0, 0, data, nullptr) >= 0;
}

WordCharacters::Probe::Probe(const WordCharacters& words)
    : m_words(words), m_data(pcre2_match_data_create(1, nullptr))
{
    if (!m_data)
        throw std::bad_alloc();
}

WordCharacters::Probe::~Probe()
{
    pcre2_match_data_free(m_data);
}

bool WordCharacters::Probe::isWord(std::string_view character) const
{
    return m_words.matches(character, m_data);
}
