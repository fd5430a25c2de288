/*
 * Tests each code point of a key's text and refuses the whole text at the first one that is
 * neither printable, a format character nor private use.
 */
#include "typedtext.h"

bool isTypedText(const QString& text)
{
    // An empty text counts as nothing to type.
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t character = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // A lone surrogate stays what it is, no character, and is refused.
        const QChar::Category category = QChar::category(character);
        if (!QChar::isPrint(character) && category != QChar::Other_Format && category != QChar::Other_PrivateUse)
            return false;
    }
    return true;
}
