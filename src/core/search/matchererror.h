#pragma once

#include <cstddef>

#include "core/searcherror.h"

// PCRE2's error `code` as the search's failure, its reason named where the program says it in
// its own words: from compiling a pattern (`offset` the byte of the pattern it is about) ...
SearchError patternError(int code, std::size_t offset);
// ... or from a match.
SearchError matchingError(int code);
