#pragma once

#include <QFont>
#include <QRect>

class QWidget;

// The form is laid out for a window font whose "0" is 13 px high, as it is at 96 pixels per
// inch. Where Qt does not scale for the screen (its high-DPI scaling off, or a device pixel
// ratio of 1 on a screen whose font DPI is not 96), the window font follows the screen's density
// and the controls would not; so they follow the font, by (new height / 13). Under Qt's own
// scaling fonts keep their logical size at 96 DPI, and nothing is scaled twice.
class ScreenDensity {
public:
    static constexpr int designTextHeight = 13;

    // The scale for `form`, as its window font and its screen give it.
    static ScreenDensity of(const QWidget& form);

    bool scales() const { return m_textHeight != designTextHeight; }
    int textHeight() const { return m_textHeight; }

    // A control's place and size: its left and top edges scaled, and its right and bottom
    // edges, so that controls that meet still meet.
    QRect scaled(const QRect& designed) const;
    // A font given in points at 96 pixels per inch, as pixels by the same scale.
    QFont scaled(const QFont& designed) const;

private:
    explicit ScreenDensity(int textHeight) : m_textHeight(textHeight) {}
    int scaled(int designed) const;

    int m_textHeight;
};
