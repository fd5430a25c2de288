/*
 * Decodes a path's bytes as UTF-8 and walks the text grapheme by grapheme. Each character is
 * written either as itself or as a bracketed label from notation(). A zero-width space follows
 * each grapheme except the last, and the whole stands inside a first-strong isolate.
 */
#include "controls/showablepath.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include "core/textcodec.h"

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char16_t zeroWidthSpace = 0x200B;
constexpr char16_t notationOpen = 0x2039;
constexpr char16_t notationClose = 0x203A;

// The decoder's escape for a byte that is not UTF-8; notation() keeps only its low eight bits, so
// 0xDCFF shows as ‹FF›.
bool isEscapedByte(char32_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

bool needsNotation(char32_t c)
{
    if (c == notationOpen || c == notationClose)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        // Only U+0020 stays as it is; a no-break space, U+00A0, becomes ‹U+00A0›.
        return c != u' ';
    default:
        return false;
    }
}

// The width is a minimum: hex(0xE0001, 4) gives E0001.
QString hex(uint value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }

QString notation(char32_t c)
{
    QString label;
    // Tested first, or an escaped byte would fall through to the ‹U+DCxx› form.
    if (isEscapedByte(c))
        label = hex(c & 0xFFu, 2);
    else if (c < 0x20 || c == 0x7F)
        label = hex(c, 2);
    else if (c == 0x2028)
        label = QStringLiteral("LS");
    else if (c == 0x2029)
        label = QStringLiteral("PS");
    else
        label = QStringLiteral("U+") + hex(c, 4);
    return notationOpen + label + notationClose;
}

}

QString showablePath(std::string_view path)
{
    // File names are UTF-8 on Linux, as Qt reads them; a byte that is not decodes to an escape.
    const std::u16string units = TextCodec("UTF-8").decode(path);
    const QString decoded = QString::fromStdU16String(units);
    QString shown;
    shown.reserve(decoded.size() * 2 + 2);
    shown += firstStrongIsolate;
    // Character by character, breaking only between graphemes, so that an accent stays on its letter.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, decoded);
    qsizetype start = 0;
    while (start < decoded.size()) {
        // It returns -1 past the last boundary, so the text's end closes the final grapheme.
        qsizetype end = graphemes.toNextBoundary();
        if (end < 0)
            end = decoded.size();
        for (qsizetype i = start; i < end; ++i) {
            char32_t c = decoded.at(i).unicode();
            // Only a surrogate pair inside one grapheme is joined; a lone surrogate is labelled
            // through needsNotation.
            const bool pair = QChar::isHighSurrogate(c) && i + 1 < end && decoded.at(i + 1).isLowSurrogate();
            if (pair)
                c = QChar::surrogateToUcs4(decoded.at(i), decoded.at(i + 1));
            if (needsNotation(c) || isEscapedByte(c))
                shown += notation(c);
            else
                shown += QString::fromUcs4(&c, 1);
            if (pair)
                ++i;
        }
        shown += zeroWidthSpace;
        start = end;
    }
    // Drops the trailing zero-width space; an empty path leaves only the two isolates.
    if (shown.size() > 1)
        shown.chop(1);
    shown += popDirectionalIsolate;
    return shown;
}
