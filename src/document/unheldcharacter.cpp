/*
 * Builds the note for a character the locale's character set cannot hold. It names the character
 * by its code point, and also shows the character itself when it has a visible glyph.
 */
#include "document/unheldcharacter.h"

#include <QChar>
#include <QCoreApplication>

QString unheldCharacterNote(char32_t character, const std::string& charsetName)
{
    // At least four upper-case hex digits: 0xE9 gives U+00E9, and 0x1F600 gives U+1F600.
    const QString codePoint = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    const QString charset = QString::fromStdString(charsetName);
    // A surrogate without its partner, a control or an invisible character has no glyph to show.
    const bool visible = !QChar::isSurrogate(character) && QChar::isPrint(character) &&
                         QChar::category(character) != QChar::Separator_Space;
    if (!visible)
        return QCoreApplication::translate("UnheldCharacter", "The character %1 is not in the character set %2.")
            .arg(codePoint, charset);
    // A character above U+FFFF becomes a surrogate pair here.
    const QString glyph = QString::fromUcs4(&character, 1);
    return QCoreApplication::translate("UnheldCharacter",
                                       "The character \u201c%1\u201d (%2) is not in the character set %3.")
        .arg(glyph, codePoint, charset);
}
