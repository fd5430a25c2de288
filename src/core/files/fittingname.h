#pragma once

#include <cstddef>
#include <string>

// `name`, or, where `room` more bytes beside it would take it past NAME_MAX (255 bytes), its
// start and a hash of the whole, so that a temporary file or a copy named after a file of any
// name still has a name, and two long names that share their start still get different ones.
// The start is cut between characters of UTF-8. `room` must leave 32 bytes.
std::string fittingName(const std::string& name, std::size_t room);
