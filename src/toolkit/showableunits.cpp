#include "showableunits.h"

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}

void makeShowable(char16_t* units, std::size_t size)
{
    // A plain loop: a paste of many megabytes must not pay for a call per character.
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < size && isLowSurrogate(units[i + 1]))
            ++i;
        else if (unit == 0 || isHighSurrogate(unit) || isLowSurrogate(unit))
            units[i] = 0xFFFD;
    }
}
