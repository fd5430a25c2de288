/*
 * Fills a context menu with two submenus of the character-set table, grouped by script. The first
 * reads the bytes in the chosen set and the second converts the text to it, each through a
 * callback from CharacterSetMenuEntries. It also formats the names of scripts and sets for menus
 * and notes, and builds the note for a refused conversion.
 */
#include "charactersetmenu.h"

#include <map>
#include <optional>

#include <QCoreApplication>
#include <QMenu>

#include "core/charactersets.h"
#include "core/textcodec.h"
#include "document/unheldcharacter.h"

namespace {

// A string_view need not end in a null byte, so its length is passed explicitly.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// `menu`'s submenus, one a script in the table's order, each with its sets as actions named by
// their iconv names; choosing one calls `chosen` with its codec.
void addSets(QMenu* menu, const QString& name, const std::string& current, bool checkCurrent,
             const std::function<void(const TextCodec&)>& chosen)
{
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    // Each script's submenu is made when its first set comes up, so submenus follow the order in
    // which scripts first appear in the table.
    std::map<Script, QMenu*> scripts;
    for (const CharacterSet& set : characterSets()) {
        // The map hands back a reference to its slot, so the new submenu is stored where it is
        // looked up next time.
        QMenu*& script = scripts[set.script];
        if (!script)
            script = menu->addMenu(scriptTitle(set.script));
        QAction* action = script->addAction(fromView(set.label));
        action->setObjectName(fromView(set.name));
        // In the reading menu the current set shows as checked; in the conversion menu it is
        // disabled instead, as a conversion to itself does nothing.
        if (checkCurrent) {
            action->setCheckable(true);
            action->setChecked(set.name == current);
        } else {
            action->setEnabled(set.name != current);
        }
        // The set's name is copied into the lambda and looked up only when the action fires. If no
        // codec is found by that name, the click does nothing. The connection is tied to the menu,
        // so it lasts only as long as the menu.
        QObject::connect(action, &QAction::triggered, menu, [setName = std::string(set.name), chosen] {
            if (const std::optional<TextCodec> codec = TextCodec::find(setName))
                chosen(*codec);
        });
    }
}

} // namespace

void addCharacterSetMenus(QMenu& menu, const CharacterSetMenuEntries& entries)
{
    // The ampersands mark the keyboard mnemonics of the two submenus.
    addSets(menu.addMenu(QCoreApplication::translate("CharacterSetMenu", "Character &Set")),
            QStringLiteral("character-set"), entries.current, true, entries.read);
    addSets(menu.addMenu(QCoreApplication::translate("CharacterSetMenu", "Con&vert To")),
            QStringLiteral("convert-to"), entries.current, false, entries.convert);
}

// The set is named through characterSetTitle, so a set outside the table still gets a name from
// its codec.
QString refusedConversionNote(TextBuffer::Offset line, char32_t character, const TextCodec& codec)
{
    //: Convert To refused: %1 is the line, %2 says which character the set lacks.
    return QCoreApplication::translate("CharacterSetMenu", "Line %1: %2 Nothing was converted.")
        .arg(line)
        .arg(unheldCharacterNote(character, characterSetTitle(codec).toStdString()));
}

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
    // Reached only for a value outside the enumerators; it gives an empty title.
    return {};
}

QString characterSetTitle(const CharacterSet& set)
{
    //: A character set in a menu or a note: its script, then its own name, "Western (Windows-1252)".
    return QCoreApplication::translate("CharacterSet", "%1 (%2)")
        .arg(scriptTitle(set.script), QString::fromUtf8(set.label.data(), qsizetype(set.label.size())));
}

QString characterSetTitle(const TextCodec& codec)
{
    // A charset name found in the table gets the script-and-label form; any other is shown as the
    // codec's own name.
    if (const CharacterSet* set = characterSetNamed(codec.charsetName()))
        return characterSetTitle(*set);
    return QString::fromStdString(codec.charsetName());
}
