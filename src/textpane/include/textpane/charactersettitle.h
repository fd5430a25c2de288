#pragma once

#include <QString>

#include "core/charactersets.h"

class TextCodec;

// The name of a script as a user reads it, in the user's language: "Western", "Cyrillic".
QString scriptTitle(Script script);

// A set as menus and notes name it: "Western (Windows-1252)".
QString characterSetTitle(const CharacterSet& set);

// The same for the set a codec reads, by its own name when it is none of the table's.
QString characterSetTitle(const TextCodec& codec);
