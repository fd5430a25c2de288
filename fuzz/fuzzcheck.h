#pragma once

#include <cstdio>
#include <cstdlib>

// A property that failed: says which, and aborts so that libFuzzer keeps the input.
inline void require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}
