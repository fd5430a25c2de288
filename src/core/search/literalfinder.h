#pragma once

#include <cstddef>
#include <string_view>

// The first place in [begin, end) where `needle` (not empty) starts, or nullptr. glibc's
// memmem runs at about a third of memory speed on this kind of machine; sixteen places at a
// time are tested here for the needle's first and last byte, and only where both fit are the
// bytes between compared.
const char* findLiteral(const char* begin, const char* end, std::string_view needle) noexcept;

// The same with ASCII letters in either case: `needle` is in lower case, and what it is looked
// for in is taken as if it were.
const char* findFoldedLiteral(const char* begin, const char* end, std::string_view needle) noexcept;
