#pragma once

#include <QString>

class QColor;
class QFont;
class QPainter;
class QRectF;

// The units of decoded text that the pane draws as a small box with a label instead of a glyph:
// a byte that did not decode (a lone surrogate from the codec), a zero byte or another control
// character (which fonts draw as nothing), and the line and paragraph separators, which would
// otherwise break the row. Each is one caret step.
bool isBoxed(const QString& text, qsizetype unit);
// The box's label: the byte's hex value, or "LS" / "PS" for the separators.
QString boxLabel(char16_t unit);

// The font of a box's label, set in a size of its own beside `textFont`.
QFont boxLabelFont(const QFont& textFont);

// Draws the box filling `rect` in `color` with its label in `font`.
void drawByteBox(QPainter& painter, const QRectF& rect, const QString& label, const QColor& color, const QFont& font);
