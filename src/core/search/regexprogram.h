#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <string_view>

struct ByteFolding;

// A pattern compiled by PCRE2 for the text's conventions: multi-line, every line break CR LF
// (a \n in the pattern stands for one), UTF-8 with invalid bytes allowed or a byte a character
// with the character tables of the text's set, JIT-compiled for whole and partial matching
// where the machine has it. Shared read-only by every scan that runs it, on any thread.
struct RegexProgram {
    // Without `utf8`, `tables` (PCRE2's layout, outliving the program) say what each byte is;
    // none are ASCII's. Throws SearchError with PCRE2's message and the offset in `pattern`
    // where it stopped.
    RegexProgram(std::string_view pattern, bool matchCase, bool wholeWord, bool utf8,
                 const std::uint8_t* tables = nullptr);
    ~RegexProgram();
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;

    pcre2_code* code = nullptr;
    bool utf8 = true;
    // Bytes a match may look at before where it starts: its lookbehind, and the character
    // before for ^, \b and the like.
    std::uint64_t context = 0;
    // Whether the pattern names CR or LF: when it does not, no match starts between CR and LF.
    bool namesCrOrLf = false;
    std::uint32_t groups = 0;
};

// The pattern that finds `literal` byte for byte, for the matcher to fold case and look for
// word boundaries; nothing in it is special. With `folding`, for a caseless literal of bytes, a
// byte that folds alike with more bytes than its other case is the class of all of them, which
// PCRE2's tables, one other case a byte, cannot say.
std::string quotedLiteral(std::string_view literal, bool utf8, const ByteFolding* folding = nullptr);
// Whether `bytes` is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
