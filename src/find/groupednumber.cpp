#include "groupednumber.h"

#include <QCoreApplication>
#include <QLocale>

QString groupedNumber(std::uint64_t number)
{
    // The number is grouped as the language of the texts around it groups it, which is that of
    // the program's catalogue in use, not the locale's: English texts keep "1,204" in any locale.
    const QLocale language(
        QCoreApplication::translate("GroupedNumber", "en_US", "the locale whose digit grouping goes with these texts"));
    return language.toString(qulonglong(number));
}
