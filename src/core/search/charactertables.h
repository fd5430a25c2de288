#pragma once

#include "literalfinder.h"

#include <array>
#include <cstddef>
#include <cstdint>

class TextCodec;

// What the search knows of each byte of a single-byte set, read from the Unicode properties of
// the character the byte decodes to: PCRE2's character tables, and the folding of case for the
// literal scan. pcre2_maketables reads the locale's ctype tables, which know the locale's own
// set alone, and a text's set need not be the locale's. A byte that is no character in the set
// is of no class and has no case.
class CharacterTables {
public:
    static constexpr std::size_t pcre2Size = 1088;

    explicit CharacterTables(const TextCodec& codec);

    // The block pcre2_set_character_tables takes: lower case, flipped case, the class bitmaps
    // and the character types, laid out as pcre2_maketables lays them out.
    const std::uint8_t* pcre2() const noexcept { return m_pcre2.data(); }
    // Two bytes match ignoring case where their characters fold alike, as Unicode's simple case
    // folding (which PCRE2 follows in UTF-8) has them: Σ, σ and ς alike, İ and ı each alone.
    const ByteFolding& folding() const noexcept { return m_folding; }

private:
    std::array<std::uint8_t, pcre2Size> m_pcre2{};
    ByteFolding m_folding{};
};
