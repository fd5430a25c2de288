#pragma once

#include <string>
#include <string_view>

// The effects file's line breaks as the text pane holds them: CR LF, a lone LF and a lone CR
// (also at the very end) each become CR LF; every other byte, zero bytes included, is copied.
std::string normaliseLineBreaks(std::string_view text);

// The same, one byte at a time: the reference that tests and the fuzzer hold the fast path to.
std::string normaliseLineBreaksReference(std::string_view text);
