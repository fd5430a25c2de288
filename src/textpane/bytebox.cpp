#include "bytebox.h"

#include <algorithm>

#include <QFont>
#include <QPainter>
#include <QRectF>

namespace {

// A box's label is set smaller than the text, so that two hex digits fit where one character
// stands, but never below a size that still reads.
constexpr qreal boxLabelScale = 0.7;
constexpr qreal smallestBoxLabelPoints = 4.0;

}

bool isBoxed(const QString& text, qsizetype unit)
{
    const char16_t c = text.at(unit).unicode();
    if (QChar::isLowSurrogate(c))
        return unit == 0 || !text.at(unit - 1).isHighSurrogate();
    if (QChar::isHighSurrogate(c))
        return unit + 1 == text.size() || !text.at(unit + 1).isLowSurrogate();
    return (c < 0x20 && c != u'\t') || c == 0x7f || c == 0x2028 || c == 0x2029;
}

QString boxLabel(char16_t unit)
{
    if (unit == 0x2028)
        return QStringLiteral("LS");
    if (unit == 0x2029)
        return QStringLiteral("PS");
    // A byte that did not decode stands as U+DC00 plus the byte.
    const unsigned byte = QChar::isSurrogate(unit) ? unit & 0xffu : unit;
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

void drawByteBox(QPainter& painter, const QRectF& rect, const QString& label, const QColor& color, const QFont& font)
{
    painter.save();
    painter.setPen(color);
    painter.setFont(font);
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}

QFont boxLabelFont(const QFont& textFont)
{
    QFont font = textFont;
    font.setBold(false);
    font.setPointSizeF(std::max(smallestBoxLabelPoints, textFont.pointSizeF() * boxLabelScale));
    return font;
}
