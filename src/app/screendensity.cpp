#include "screendensity.h"

#include <cmath>

#include <QFontMetrics>
#include <QWidget>

namespace {

constexpr int designDpi = 96;

}

ScreenDensity ScreenDensity::of(const QWidget& form)
{
    // The font's logical DPI is the screen's; at 96 the form stands as designed, whatever face
    // the window font's family resolves to.
    if (form.logicalDpiY() == designDpi)
        return ScreenDensity(designTextHeight);
    return ScreenDensity(QFontMetrics(form.font(), &form).boundingRect(QStringLiteral("0")).height());
}

// Rounded to the nearest pixel, halves away from zero.
int ScreenDensity::scaled(int designed) const
{
    return int(std::lround(double(designed) * m_textHeight / designTextHeight));
}

QRect ScreenDensity::scaled(const QRect& designed) const
{
    const int left = scaled(designed.left());
    const int top = scaled(designed.top());
    return QRect(left, top, scaled(designed.left() + designed.width()) - left,
                 scaled(designed.top() + designed.height()) - top);
}

QFont ScreenDensity::scaled(const QFont& designed) const
{
    QFont font = designed;
    if (designed.pointSizeF() > 0) {
        const int designPixels = int(std::lround(designed.pointSizeF() * designDpi / 72.0));
        font.setPixelSize(std::max(1, scaled(designPixels)));
    }
    return font;
}
