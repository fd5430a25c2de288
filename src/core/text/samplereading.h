#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a sample of a text (the lines uchardet was given) reads as in a set, for checking the
// set uchardet names against its neighbours. The characters come from iconv, so that a set of
// several bytes a character is read as one of a byte is.
class SampleReading {
public:
    // The sample `bytes` read in the set iconv calls `name`; nothing where the set is unknown,
    // a byte there is no character (a sequence the sample's end cuts off is left out) or one is
    // a C1 control, which real text never holds.
    static std::optional<SampleReading> of(std::string_view name, std::string_view bytes);

    // Characters above ASCII, and how many of them are letters.
    std::size_t high() const noexcept { return m_high; }
    std::size_t letters() const noexcept { return m_letters; }

    // Whether the two readings' letters are mostly of one script (Latin, Cyrillic, Greek, Hebrew,
    // Arabic, Thai, Chinese, Japanese, Korean), the same for both.
    bool sameScript(const SampleReading& other) const noexcept { return m_script == other.m_script; }
    // Whether the two readings differ in at most one character above ASCII in eight, counting
    // Romanian's letters with a comma below and their lookalikes with a cedilla as one.
    bool closeTo(const SampleReading& other) const;

    // The Windows code page for this reading's script where there is one page for it alone
    // (Cyrillic, Greek, Hebrew, Arabic, Thai), else empty.
    std::string_view windowsPageOfScript() const noexcept;

    enum class Script { None, Latin, Cyrillic, Greek, Hebrew, Arabic, Thai, Chinese, Japanese, Korean };

private:
    std::u32string m_text;
    std::size_t m_high = 0;
    std::size_t m_letters = 0;
    Script m_script = Script::None;
};
