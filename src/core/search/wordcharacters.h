#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdint>
#include <string_view>

// What a regular expression's \w takes for a word character in the text's conventions, asked
// of PCRE2 itself, so that a whole-word literal found without PCRE2 starts and ends where the
// whole-word pattern would. Shared read-only by every scan; each scan brings its own Probe.
class WordCharacters {
public:
    // UTF-8 with Unicode's properties, or bytes with `tables` (PCRE2's layout; none: PCRE2's
    // own, ASCII's).
    WordCharacters(bool utf8, const std::uint8_t* tables);
    ~WordCharacters();
    WordCharacters(const WordCharacters&) = delete;
    WordCharacters& operator=(const WordCharacters&) = delete;

    bool utf8() const noexcept { return m_utf8; }
    // A byte alone: any byte of a single-byte set, an ASCII one in UTF-8.
    bool isWordByte(unsigned char byte) const noexcept { return m_bytes[byte]; }

    // The match data one scan needs to ask of a character beyond ASCII.
    class Probe {
    public:
        explicit Probe(const WordCharacters& words);
        ~Probe();
        Probe(const Probe&) = delete;
        Probe& operator=(const Probe&) = delete;

        // `character` is one whole, well-formed UTF-8 character.
        bool isWord(std::string_view character) const;

    private:
        const WordCharacters& m_words;
        pcre2_match_data* m_data;
    };

private:
    bool matches(std::string_view character, pcre2_match_data* data) const;

    bool m_utf8;
    pcre2_code* m_code = nullptr;
    std::array<bool, 256> m_bytes {};
};
