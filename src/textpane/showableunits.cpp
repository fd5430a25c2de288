#include "showableunits.h"

#include <QChar>

void makeShowable(char16_t* units, std::size_t size)
{
    // A plain loop: a paste of many megabytes must not pay for a call per character.
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (unit == 0 || QChar::isSurrogate(unit))
            units[i] = 0xFFFD;
    }
}
