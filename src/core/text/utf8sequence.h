#pragma once

#include <cstddef>

// The well-formed UTF-8 sequence at `p` (Unicode's table of well-formed byte sequences: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when there is none; `p` < `end`.
inline std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end, char32_t& codePoint)
{
    const auto inRange = [](unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; };
    const std::size_t available = std::size_t(end - p);
    const unsigned char lead = p[0];
    const auto continuation = [&](std::size_t i) { return inRange(p[i], 0x80, 0xBF); };
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (inRange(lead, 0xC2, 0xDF) && available >= 2 && continuation(1)) {
        codePoint = char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (inRange(lead, 0xE0, 0xEF) && available >= 3
        && inRange(p[1], lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) && continuation(2)) {
        codePoint = char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (inRange(lead, 0xF0, 0xF4) && available >= 4
        && inRange(p[1], lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) && continuation(2)
        && continuation(3)) {
        codePoint = char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12
            | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}
