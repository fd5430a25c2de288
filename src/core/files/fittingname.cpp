/*
 * Shortens an overlong name to its start plus a hash of the whole name.
 */
#include "fittingname.h"

#include <climits>
#include <cstdio>
#include <functional>

std::string fittingName(const std::string& name, std::size_t room)
{
    if (name.size() + room <= NAME_MAX)
        return name;
    char hash[24];
    const int length = std::snprintf(hash, sizeof hash, "~%016llx",
                                     static_cast<unsigned long long>(std::hash<std::string>{}(name)));
    // Room 13: 255 − 13 − 17 (tilde and sixteen hex digits) keeps 225 bytes of the start.
    std::size_t keep = NAME_MAX - room - std::size_t(length);
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;   // within a character: cut before it
    return name.substr(0, keep) + hash;
}
