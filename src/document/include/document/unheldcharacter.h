#pragma once

#include <string>

#include <QString>

// What the caret's note tells when a typed or pasted character does not fit the locale's
// character set, so that the text stays in one set: the character and its code point.
QString unheldCharacterNote(char32_t character, const std::string& charsetName);
