#pragma once

#include "core/exception.h"

#include <cstddef>
#include <optional>
#include <string>

// A search or replacement that cannot be done: a pattern that does not compile, an escape
// sequence or a replacement that is malformed, a regular expression that runs into the
// matcher's limits. `offset` is the byte in the pattern (or replacement) it is about, when
// there is one.
class SearchError : public Exception {
public:
    [[gnu::noinline]] SearchError(const std::string& message, std::optional<std::size_t> offset = std::nullopt)
        : Exception(message, __builtin_return_address(0)), m_offset(offset)
    {
    }
    std::optional<std::size_t> offset() const noexcept { return m_offset; }

private:
    std::optional<std::size_t> m_offset;
};
