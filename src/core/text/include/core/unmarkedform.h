#pragma once

#include <optional>
#include <string_view>

#include "core/unicodeform.h"

// UTF-16 and UTF-32 texts without a byte-order mark, told from their first bytes. An 8-bit or
// UTF-8 text holds no zero bytes, a UTF-16 one many: in Latin and Cyrillic text nearly every
// unit's high byte, in Chinese, Japanese or Korean text still those of the spaces, digits and
// line breaks. So the zero bytes decide, not the letters, and an even-length 8-bit text such as
// "Bush hid the facts" (the false positive of a guess from letters alone) is never taken for one.

// The form `head` (a text's first bytes, some tens of kilobytes) is written in, where the bytes
// leave no doubt: at least eight of them; for UTF-32 every whole unit a character; for UTF-16
// zero bytes at one parity of the offsets and next to none at the other, two at least and one
// unit in 128 with one, no more than one unit in 64 a U+0000, every surrogate with its partner.
std::optional<UnicodeForm> unmarkedForm(std::string_view head);

// The form whose pattern of zero bytes `head` shows, however short or broken it is: the zero
// bytes at one place of the units (UTF-32) or at one parity (UTF-16), two at least and one unit
// in 64 with one. A text read byte for byte that shows one keeps its CR and LF bytes as they
// are, since they are halves of its units rather than line breaks.
std::optional<UnicodeForm> zeroBytePattern(std::string_view head);
