/*
 * Gives the names of scripts and character sets as the user reads them, translated in the
 * "CharacterSet" context. A set's title joins its script's title and its label; a codec's title
 * goes through the table by its charset name.
 */
#include "textpane/charactersettitle.h"

#include <QCoreApplication>

#include "core/textcodec.h"

// One translated title per Script enumerator; a value outside them gives an empty string.
QString scriptTitle(Script script)
{
    switch (script) {
    case Script::Western: return QCoreApplication::translate("CharacterSet", "Western");
    case Script::CentralEuropean: return QCoreApplication::translate("CharacterSet", "Central European");
    case Script::Cyrillic: return QCoreApplication::translate("CharacterSet", "Cyrillic");
    case Script::Greek: return QCoreApplication::translate("CharacterSet", "Greek");
    case Script::Turkish: return QCoreApplication::translate("CharacterSet", "Turkish");
    case Script::Hebrew: return QCoreApplication::translate("CharacterSet", "Hebrew");
    case Script::Arabic: return QCoreApplication::translate("CharacterSet", "Arabic");
    case Script::Baltic: return QCoreApplication::translate("CharacterSet", "Baltic");
    case Script::Vietnamese: return QCoreApplication::translate("CharacterSet", "Vietnamese");
    case Script::Thai: return QCoreApplication::translate("CharacterSet", "Thai");
    case Script::Dos: return QCoreApplication::translate("CharacterSet", "DOS");
    case Script::Unicode: return QCoreApplication::translate("CharacterSet", "Unicode");
    }
    return {};
}

// The label is UTF-8 in a string_view, so its data and length go to fromUtf8 together. Western
// with label Windows-1252 yields "Western (Windows-1252)".
QString characterSetTitle(const CharacterSet& set)
{
    //: A character set in a menu or a note: its script, then its own name, "Western (Windows-1252)".
    return QCoreApplication::translate("CharacterSet", "%1 (%2)")
        .arg(scriptTitle(set.script), QString::fromUtf8(set.label.data(), qsizetype(set.label.size())));
}

// A codec whose charset name is missing from the table yields that name unchanged, with no script.
QString characterSetTitle(const TextCodec& codec)
{
    if (const CharacterSet* set = characterSetNamed(codec.charsetName()))
        return characterSetTitle(*set);
    return QString::fromStdString(codec.charsetName());
}
