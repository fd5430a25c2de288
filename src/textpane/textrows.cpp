/*
 * Lays out a run of encoded bytes into wrapped rows and paints them one row at a time. The
 * constructor fixes a LayoutFormat from the font, paint device and width. layOut builds a
 * LaidSegment from the bytes, which rows and drawRow then read, so drawRow needs layOut to have
 * run first. Each unit listed in the segment's boxes also gets a small labelled box drawn at its
 * place in the row.
 */
#include "textpane/textrows.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QPaintDevice>
#include <QPainter>

#include "bytebox.h"
#include "linelayout.h"

namespace {

// The pane's tab stops are 80 pixels of a screen at 96 dots an inch.
constexpr qreal tabStopInches = 80.0 / 96.0;

}

struct TextRows::Parts {
    Parts(const TextCodec& codec) : unitBytes(codec) {}

    UnitBytes unitBytes;
    LayoutFormat format;
    QFont boxFont;
    std::unique_ptr<LaidSegment> laid;
};

TextRows::TextRows(const TextCodec& codec, const QFont& font, const QPaintDevice& device, double width)
    : m_parts(std::make_unique<Parts>(codec))
{
    LayoutFormat& format = m_parts->format;
    format.font = font;
    format.device = &device;
    // Width is at least 1 so that layout never gets a zero or negative width.
    format.width = std::max(1.0, width);
    // Tab stops scale with the device's horizontal DPI: 80 pixels at 96 DPI and 160 pixels at 192
    // DPI.
    format.tabStop = tabStopInches * device.logicalDpiX();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        format.letterSpacingScale = device.logicalDpiY() / qreal(qRound(screen->logicalDotsPerInchY()));
    const QFontMetricsF metrics(font, &device);
    // Row height is rounded up and kept at least 1, so rows neither overlap nor collapse.
    format.rowHeight = std::max(1, int(std::ceil(metrics.height())));
    m_parts->boxFont = QFont(boxLabelFont(font), &device);
    // A box is as wide as two label characters plus 4 pixels; drawRow insets it by 1 pixel on each
    // side.
    format.boxWidth = QFontMetricsF(m_parts->boxFont, &device).horizontalAdvance(QStringLiteral("DD")) + 4;
    format.standInWidth = metrics.horizontalAdvance(QChar(0x00a0));
}

TextRows::~TextRows() = default;

int TextRows::rowHeight() const
{
    return m_parts->format.rowHeight;
}

void TextRows::layOut(std::string_view bytes)
{
    // The old segment is released before the new one is built, so the two are never held at once.
    m_parts->laid.reset();
    m_parts->laid = std::make_unique<LaidSegment>(bytes, m_parts->unitBytes.codec(), m_parts->unitBytes, m_parts->format);
}

int TextRows::rows() const
{
    return m_parts->laid ? m_parts->laid->rows() : 0;
}

void TextRows::drawRow(QPainter& painter, int row, QPointF at) const
{
    const LaidSegment& laid = *m_parts->laid;
    const LayoutFormat& format = m_parts->format;
    const QTextLine line = laid.layout().lineAt(row);
    // origin shifts the line so that its own y lands on at.y().
    const QPointF origin(at.x(), at.y() - line.y());
    line.draw(&painter, origin);
    const int from = line.textStart();
    const int to = from + line.textLength();
    // lower_bound needs boxes() in ascending order; only the units in [from, to) belong to this
    // row.
    const auto first = std::lower_bound(laid.boxes().begin(), laid.boxes().end(), from);
    for (auto unit = first; unit != laid.boxes().end() && *unit < to; ++unit) {
        // Taking the smaller of the leading and trailing x gives the box's left edge in both
        // left-to-right and right-to-left text.
        const qreal left = std::min(line.cursorToX(*unit), line.cursorToX(*unit, QTextLine::Trailing));
        const QRectF box(origin.x() + left + 1, at.y() + 1, format.boxWidth - 2, format.rowHeight - 2);
        drawByteBox(painter, box, boxLabel(laid.decoded().at(*unit).unicode()), painter.pen().color(), m_parts->boxFont);
    }
}
