#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The first place in [begin, end) where `needle` (not empty) starts, or nullptr. glibc's
// memmem runs at about a third of memory speed on this kind of machine; sixteen places at a
// time are tested here for the needle's first and last byte, and only where both fit are the
// bytes between compared.
const char* findLiteral(const char* begin, const char* end, std::string_view needle) noexcept;

// Case folding a byte at a time: two bytes match ignoring case when they fold to the same byte.
struct ByteFolding {
    std::array<unsigned char, 256> fold;

    // ASCII letters in either case, every other byte itself: what UTF-8 text needs of a needle
    // whose letters have no case partner beyond ASCII.
    static ByteFolding ascii() noexcept;
    // Every byte that folds as `byte` does, itself first.
    std::string alike(unsigned char byte) const;
};

// A needle looked for ignoring case: its bytes folded, and the bytes its first and last byte
// may stand as in the text, which the scan tests sixteen places at a time.
class FoldedNeedle {
public:
    FoldedNeedle(std::string_view needle, const ByteFolding& folding);

    std::size_t size() const noexcept { return m_folded.size(); }
    const std::string& folded() const noexcept { return m_folded; }
    const ByteFolding& folding() const noexcept { return m_folding; }
    // Up to four bytes each, repeated to fill; empty when there are more, which the scan then
    // tests a place at a time.
    const std::string& firstAlike() const noexcept { return m_firstAlike; }
    const std::string& lastAlike() const noexcept { return m_lastAlike; }

private:
    std::string m_folded;
    ByteFolding m_folding;
    std::string m_firstAlike;
    std::string m_lastAlike;
};

// The same as findLiteral with the case of each byte folded.
const char* findFoldedLiteral(const char* begin, const char* end, const FoldedNeedle& needle) noexcept;
