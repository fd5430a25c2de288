#pragma once

#include <cstdint>

#include <QString>

// A count as the dialogs show it, its thousands grouped in the language of their texts: "1,204".
QString groupedNumber(std::uint64_t number);
