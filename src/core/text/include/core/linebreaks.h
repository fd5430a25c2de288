#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The effects file's line breaks as the text pane holds them: CR LF, a lone LF and a lone CR
// (also at the very end) each become CR LF; every other byte, zero bytes included, is copied.
std::string normaliseLineBreaks(std::string_view text);

// The same, one byte at a time: the reference that tests and the fuzzer hold the fast path to.
std::string normaliseLineBreaksReference(std::string_view text);

// The breaks of `text` in one scan, for normalising and indexing a text piece by piece: the
// offset of every LF byte, plus `base`, is appended to `lineFeeds`, and the offset of every lone
// break (an LF after no CR, a CR before no LF, a CR at the very end included) to `lone`. With
// `afterCr`, the byte before `text` is a CR, so an LF first is no lone break.
void findLineBreaks(std::string_view text, std::uint64_t base, std::vector<std::uint64_t>& lineFeeds,
                    std::vector<std::size_t>& lone, bool afterCr = false);
