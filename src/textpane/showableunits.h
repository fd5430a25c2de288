#pragma once

#include <cstddef>

// What the decoded text becomes for anyone outside the program (another program through the
// clipboard, assistive technology): a surrogate without its partner, which is how the codec
// carries a byte that does not decode, and a zero byte, which ends a string for many, each
// become U+FFFD. Unit for unit, in place, so that positions stay.
void makeShowable(char16_t* units, std::size_t size);
