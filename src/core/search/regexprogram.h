#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <string_view>

// A pattern compiled by PCRE2 for the text's conventions: multi-line, every line break CR LF
// (a \n in the pattern stands for one), UTF-8 with invalid bytes allowed or the locale's
// single-byte tables, JIT-compiled for whole and partial matching where the machine has it.
// Shared read-only by every scan that runs it, on any thread.
struct RegexProgram {
    // Throws SearchError with PCRE2's message and the offset in `pattern` where it stopped.
    RegexProgram(std::string_view pattern, bool matchCase, bool wholeWord, bool utf8);
    ~RegexProgram();
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;

    pcre2_code* code = nullptr;
    const std::uint8_t* tables = nullptr;  // the locale's, in a single-byte set
    bool utf8 = true;
    // Bytes a match may look at before where it starts: its lookbehind, and the character
    // before for ^, \b and the like.
    std::uint64_t context = 0;
    // Whether the pattern names CR or LF: when it does not, no match starts between CR and LF.
    bool namesCrOrLf = false;
    std::uint32_t groups = 0;
};

// The pattern that finds `literal` byte for byte, for the matcher to fold case and look for
// word boundaries; nothing in it is special.
std::string quotedLiteral(std::string_view literal, bool utf8);
// Whether `bytes` is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
