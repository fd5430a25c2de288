#pragma once

#include <functional>
#include <string>

#include <QString>

#include "core/charactersets.h"
#include "core/textbuffer.h"

class QMenu;
class TextCodec;

// The character sets as the pane's menus offer them and as its notes name them.

// What the sets' menus offer: the set the text is read in, and what choosing a set does.
struct CharacterSetMenuEntries {
    std::string current;
    std::function<void(const TextCodec&)> read;
    std::function<void(const TextCodec&)> convert;
};

// "Character Set" and "Convert To" at the end of `menu`, as one group of the pane's menu: the
// table's sets grouped by script, a submenu a script. In the first the current set is checked
// and choosing one reads the same bytes in it; in the second every other set writes the text in it.
void addCharacterSetMenus(QMenu& menu, const CharacterSetMenuEntries& entries);

// The note that tells why a Convert To changed nothing: `character` on `line` (counted from 1)
// is not in `codec`'s set.
QString refusedConversionNote(TextBuffer::Offset line, char32_t character, const TextCodec& codec);

// The name of a script as a user reads it, in the user's language: "Western", "Cyrillic".
QString scriptTitle(Script script);

// A set as menus and notes name it: "Western (Windows-1252)".
QString characterSetTitle(const CharacterSet& set);

// The same for the set a codec reads, by its own name when it is none of the table's.
QString characterSetTitle(const TextCodec& codec);
