#pragma once

#include <string_view>

// The stateful 7-bit sets, told by their escapes: a text in one of them holds no byte above
// ASCII, so a guess from letters never sees it.
// - ISO-2022-JP: ESC $ @ or ESC $ B into JIS X 0208, ESC ( B or ESC ( J back; ISO-2022-JP-2
//   where it also names the sets only that one has (ESC $ A, ESC $ ( C, ESC $ ( D, ESC . A,
//   ESC . F);
// - ISO-2022-KR: ESC $ ) C once, then SO and SI around the Korean;
// - HZ-GB-2312: ~{ and ~} around pairs of bytes 0x21..0x7E, ~~ a tilde, ~ before a line break;
// - UTF-7: runs of + and modified base64 that are whole UTF-16 units of characters above
//   ASCII, at least two of them and no + before base64 that is not one ("C++" and "a+b" are
//   no runs at all, "+-" a plus sign).
// iconv's name for the set `head` (a text's first bytes, all ASCII) is written in, or empty.
std::string_view sevenBitSetOf(std::string_view head);
