/*
 * Keeps the zoom as a step on a fixed ladder of percentages, where step 0 is the ladder's 100, and
 * gathers a wheel's eighths of a degree into whole notches.
 */
#include "panezoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// From half the form's size to four times it; 100 in the middle of the ladder.
constexpr std::array<int, 13> percents {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 300, 400};
constexpr int formStep = 5;
constexpr int notch = 120;

}

bool PaneZoom::in()
{
    // With formStep 5 and 13 rungs the step can reach 7 (400%); at 7, 5 + 7 + 1 = 13 refuses.
    if (formStep + m_step + 1 >= int(percents.size()))
        return false;
    ++m_step;
    return true;
}

bool PaneZoom::out()
{
    // The lowest step is -5, the first rung, 50%.
    if (formStep + m_step <= 0)
        return false;
    --m_step;
    return true;
}

bool PaneZoom::reset()
{
    const bool changed = m_step != 0;
    m_step = 0;
    return changed;
}

int PaneZoom::notches(int angleDelta)
{
    m_wheelRest += angleDelta;
    // Division truncates toward zero, so -130 gives -1 with -10 kept.
    const int whole = m_wheelRest / notch;
    m_wheelRest -= whole * notch;
    return whole;
}

qreal PaneZoom::factor() const
{
    return percents[std::size_t(formStep + m_step)] / 100.0;
}

QFont PaneZoom::applied(const QFont& font) const
{
    if (m_step == 0)
        return font;
    QFont zoomed = font;
    // A font given in pixels keeps its unit.
    if (font.pointSizeF() > 0)
        zoomed.setPointSizeF(font.pointSizeF() * factor());
    else
        zoomed.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor()))));
    return zoomed;
}
