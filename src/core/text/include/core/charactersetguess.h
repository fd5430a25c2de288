#pragma once

#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/textcodec.h"

// What a text's bytes say of the set they were written in, for a text that names none, in
// this order (UTF-16's and UTF-32's marks, and their forms without one, choose their road
// before: see UnicodeForm and unmarkedForm):
// 1. UTF-8's byte-order mark;
// 2. bytes above ASCII that are UTF-8, with a few stray bytes among them (they show as boxes):
//    UTF-8;
// 3. ASCII alone: a stateful 7-bit set whose escapes the head holds (sevenBitSetOf), else the
//    locale's set;
// 4. the set uchardet names (ISO-8859-1 read as Windows-1252, as browsers do: its C1 controls
//    are never real text; likewise the other ISO sets that have a Windows page, see
//    readingName), taken only where the sample reads in it, and only where neither the Windows
//    code page of the user's language nor the Windows page of its script reads the sample as
//    well (see readsBetter: Windows-1251 before Mac Cyrillic, Windows-1252 before CP852);
// 5. the Windows code page of the user's language (932, 936, 949 and 950 included), else the
//    locale's set where it is one of a byte a character, else the locale's set.
// A set that uchardet names and the sample reads in, but that the program does not hold (a set
// of several bytes a character until TextCodec holds it), is told, not read in: the text is
// read in the locale's set, and the guess says what it looks like.
struct CharacterSetGuess {
    TextCodec codec;
    std::string lookalike;   // the set the text looks like but is not read in, or empty
};

// The guess from a text's bytes, which it reads itself where it wants them, not in their order,
// before the text is read span by span on every core. Of a large text it looks at a sample
// only, a stretch at the head of each megabyte, a few megabytes in all spread over the whole
// text, so that a gigabyte costs it some milliseconds; and it hands uchardet only lines that
// hold a byte above ASCII, a few kilobytes, which tell a set by their letters
// as well as the whole text would.
class CharacterSetSampler {
public:
    // Fills at most `max` bytes with the text's bytes from `at` on and returns how many, fewer
    // only at the text's end; as it is read from the file, line breaks as they are there.
    using SourceAt = std::function<std::size_t(std::uint64_t at, char* into, std::size_t max)>;

    // For a text of `size` bytes.
    explicit CharacterSetSampler(std::uint64_t size);

    // Reads the sample from `source` and looks at it; a read that comes back short ends it.
    void sample(const SourceAt& source);

    // `locale` is the locale's set, `language` the user's language (userLanguage()).
    CharacterSetGuess guess(const TextCodec& locale, std::string_view language) const;

    // Whether the guess takes the text for UTF-8, or ASCII in the locale's set, from a sample
    // that left bytes unseen, so that a byte the load reads later may say otherwise: the load
    // then shows the text's bytes to a CharacterSetWatch. A text whose sample is dense with
    // UTF-8 is not watched: a stretch of another set would have to outweigh all its letters.
    bool watchedForLaterBytes() const noexcept;
    // The guess made again from what `watch` saw of the whole text, where it saw a byte that is
    // not UTF-8: its counts instead of the sample's, the lines of those bytes for uchardet.
    CharacterSetGuess guessAgain(const class CharacterSetWatch& watch, const TextCodec& locale,
                                 std::string_view language) const;

private:
    friend class CharacterSetWatch;
    void look(std::string_view bytes, bool continuesLast);
    bool decided() const noexcept;
    const unsigned char* keepLine(const unsigned char* begin, const unsigned char* at, const unsigned char* end);

    std::uint64_t m_size;
    std::uint64_t m_looked = 0;      // bytes of the sample looked at
    bool m_mark = false;             // the text starts with UTF-8's mark
    std::uint64_t m_high = 0;        // bytes above ASCII
    std::uint64_t m_sequences = 0;   // UTF-8 sequences of more than one byte
    std::uint64_t m_stray = 0;       // bytes above ASCII in no UTF-8 sequence
    std::uint64_t m_controlRange = 0;   // of them, bytes 0x80..0x9F
    std::string m_lines;             // for uchardet
    std::string m_sevenBit;          // the stateful 7-bit set whose escapes the head holds
};

// The bytes of a text the sample took for UTF-8 or ASCII, as the load reads every one of them,
// on every core at once: each part of the read is counted as the sample was while it is in the
// cache, after a check for bytes above ASCII that most parts of such a text end at.
class CharacterSetWatch {
public:
    // A part of the text just read, on any thread; it may start or end inside a character.
    void look(std::string_view part);
    // Whether a byte that is not UTF-8 was among them.
    bool contradicted() const noexcept { return m_contradicted.load(std::memory_order_relaxed); }

private:
    friend class CharacterSetSampler;
    std::atomic<bool> m_contradicted{false};
    mutable std::mutex m_lock;
    std::uint64_t m_high = 0;
    std::uint64_t m_sequences = 0;
    std::uint64_t m_stray = 0;
    std::uint64_t m_controlRange = 0;
    std::string m_lines;   // lines that hold such bytes, for uchardet
};
