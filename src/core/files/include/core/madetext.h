#pragma once

#include <functional>
#include <span>
#include <string_view>

// A text that is made as it is written, being held nowhere in the form the file takes (a text
// encoded for its file): it hands `write` its bytes in order, some pieces at a time, each valid
// only during that call. It is made once for each copy a save writes.
using RunWriter = std::function<void(std::span<const std::string_view> pieces)>;
using MadeText = std::function<void(const RunWriter& write)>;
