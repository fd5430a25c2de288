#include "groupednumber.h"

#include <QLocale>

QString groupedNumber(std::uint64_t number)
{
    // The program's texts are English, whatever the locale: its separators with them.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(number));
}
