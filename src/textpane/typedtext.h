#pragma once

#include <QString>

// Whether a key's text is something to type: every character of it, taken as a code point so
// that a surrogate pair counts as the one character it is, is printable, or a format character
// such as the zero-width joiner that emoji sequences and some scripts are typed with, or one of
// private use, as Qt's own text fields take them. Control characters (Ctrl+letter, Escape)
// are not.
bool isTypedText(const QString& text);
