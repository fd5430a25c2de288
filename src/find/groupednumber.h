#pragma once

#include <cstdint>

#include <QString>

// A count as the dialogs show it, its thousands grouped by commas: "1,204".
QString groupedNumber(std::uint64_t number);
