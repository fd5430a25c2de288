#include "controls/hoverbutton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The caption is laid out in the button less this many pixels on every side.
constexpr int kCaptionInset = 3;

QFont defaultCaptionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// The form gives caption fonts in points, as designed at 96 pixels per inch; held as pixels,
// the caption keeps its height on a screen of any other density.
QFont atDesignDensity(QFont font)
{
    if (font.pixelSize() <= 0 && font.pointSizeF() > 0)
        font.setPixelSize(qRound(font.pointSizeF() * 96.0 / 72.0));
    return font;
}

// One pixel wide: the top and left sides in `topLeft`, the bottom and right sides (with the
// top-right and bottom-left corners) in `bottomRight`.
void drawRing(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
}

Qt::Alignment horizontalAlignment(TVrDemoButton::CaptionAlignment alignment)
{
    switch (alignment) {
    case TVrDemoButton::vtaLeft:
        return Qt::AlignLeft;
    case TVrDemoButton::vtaRight:
        return Qt::AlignRight;
    case TVrDemoButton::vtaCenter:
        break;
    }
    return Qt::AlignHCenter;
}

// Screen readers see a push button named by its caption that they can press and focus; the
// default interface would report a plain client area with no action.
class HoverButtonAccessible : public QAccessibleWidget {
public:
    explicit HoverButtonAccessible(TVrDemoButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    // The window's arrow keys focus the button, though its focus policy keeps Tab and clicks
    // from doing so; the default state would call it unfocusable.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        return state;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            emit static_cast<TVrDemoButton*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* accessibleHoverButton(const QString& className, QObject* object)
{
    if (className == QLatin1String(TVrDemoButton::staticMetaObject.className()))
        return new HoverButtonAccessible(static_cast<TVrDemoButton*>(object));
    return nullptr;
}

} // namespace

TVrDemoButton::TVrDemoButton(QWidget* parent)
    : QWidget(parent),
      m_fontEnter(defaultCaptionFont()),
      m_fontEnterColor(255, 0, 0),
      m_fontLeave(defaultCaptionFont()),
      m_fontLeaveColor(0, 0, 0),
      m_outlineColor(0, 0, 0),
      m_focusColor(0, 0, 255)
{
    // Tab and a click never give it the focus; setFocus() ignores the policy, so the window's
    // arrow keys still can.
    setFocusPolicy(Qt::NoFocus);
    // Set, not inherited, so that a parent's cursor never shows over the button.
    setCursor(Qt::ArrowCursor);
    // paintEvent covers every pixel; erasing the background first would only flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QAccessible::installFactory(accessibleHoverButton);
}

void TVrDemoButton::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void TVrDemoButton::setFontEnter(const QFont& font)
{
    m_fontEnter = atDesignDensity(font);
    updateGeometry();
    update();
}

void TVrDemoButton::setFontEnterColor(const QColor& color)
{
    m_fontEnterColor = color;
    update();
}

void TVrDemoButton::setFontLeave(const QFont& font)
{
    m_fontLeave = atDesignDensity(font);
    updateGeometry();
    update();
}

void TVrDemoButton::setFontLeaveColor(const QColor& color)
{
    m_fontLeaveColor = color;
    update();
}

QColor TVrDemoButton::color() const
{
    return m_color.isValid() ? m_color : palette().color(QPalette::Button);
}

void TVrDemoButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void TVrDemoButton::setOutlineWidth(int width)
{
    m_outlineWidth = std::max(0, width);
    updateGeometry();
    update();
}

void TVrDemoButton::setOutlineColor(const QColor& color)
{
    m_outlineColor = color;
    update();
}

void TVrDemoButton::setFocusColor(const QColor& color)
{
    m_focusColor = color;
    update();
}

void TVrDemoButton::setBevelWidth(int width)
{
    m_bevelWidth = std::max(0, width);
    updateGeometry();
    update();
}

QColor TVrDemoButton::highlightColor() const
{
    return m_highlightColor.isValid() ? m_highlightColor : palette().color(QPalette::Light);
}

void TVrDemoButton::setHighlightColor(const QColor& color)
{
    m_highlightColor = color;
    update();
}

QColor TVrDemoButton::shadowColor() const
{
    return m_shadowColor.isValid() ? m_shadowColor : palette().color(QPalette::Dark);
}

void TVrDemoButton::setShadowColor(const QColor& color)
{
    m_shadowColor = color;
    update();
}

void TVrDemoButton::setFlat(bool flat)
{
    m_flat = flat;
    update();
}

void TVrDemoButton::setTextAlignment(CaptionAlignment alignment)
{
    m_textAlignment = alignment;
    update();
}

void TVrDemoButton::setFont3D(Font3DStyle style)
{
    m_font3D = style;
    update();
}

QSize TVrDemoButton::sizeHint() const
{
    const QFontMetrics enter(m_fontEnter);
    const QFontMetrics leave(m_fontLeave);
    const int textWidth = std::max(enter.horizontalAdvance(m_caption), leave.horizontalAdvance(m_caption));
    const int textHeight = std::max(enter.height(), leave.height());
    // The pressed caption moves one pixel right and down, and a 3D caption has a copy beside it.
    const int inset = std::max(kCaptionInset, m_outlineWidth + m_bevelWidth) + 1;
    const int padding = std::max(enter.averageCharWidth(), leave.averageCharWidth());
    return QSize(textWidth + 2 * (inset + padding), textHeight + 2 * inset + padding);
}

bool TVrDemoButton::event(QEvent* event)
{
    // A modal box that opens while a press is held takes the release away from the button.
    if (event->type() == QEvent::WindowBlocked)
        cancelPress();
    return QWidget::event(event);
}

void TVrDemoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(painter);
    drawCaption(painter);
}

void TVrDemoButton::drawFrame(QPainter& painter) const
{
    QRect ring = rect();
    painter.fillRect(ring, color());

    const QColor outline = m_focused ? m_focusColor : m_outlineColor;
    for (int i = 0; i < m_outlineWidth && ring.isValid(); ++i, ring.adjust(1, 1, -1, -1))
        drawRing(painter, ring, outline, outline);

    // A flat button shows its bevel only while the pointer or a press is on it.
    if (m_flat && !m_hovered && !m_pressedLook)
        return;
    const QColor light = highlightColor();
    const QColor dark = shadowColor();
    const QColor& topLeft = m_pressedLook ? dark : light;
    const QColor& bottomRight = m_pressedLook ? light : dark;
    for (int i = 0; i < m_bevelWidth && ring.isValid(); ++i, ring.adjust(1, 1, -1, -1))
        drawRing(painter, ring, topLeft, bottomRight);
}

void TVrDemoButton::drawCaption(QPainter& painter) const
{
    QRect box = rect().adjusted(kCaptionInset, kCaptionInset, -kCaptionInset, -kCaptionInset);
    if (m_pressedLook)
        box.translate(1, 1);
    const int flags = horizontalAlignment(m_textAlignment) | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(m_hovered ? m_fontEnter : m_fontLeave);

    const auto drawCopy = [&](const QColor& color, int offset) {
        painter.setPen(color);
        painter.drawText(box.translated(offset, offset), flags, m_caption);
    };
    if (!isEnabled()) {
        // The system's etched look for a caption that cannot be clicked.
        drawCopy(highlightColor(), 1);
        drawCopy(shadowColor(), 0);
        return;
    }
    if (m_font3D == f3dRaised) {
        drawCopy(highlightColor(), -1);
        drawCopy(shadowColor(), 1);
    } else if (m_font3D == f3dSunken) {
        drawCopy(shadowColor(), -1);
        drawCopy(highlightColor(), 1);
    }
    drawCopy(m_hovered ? m_fontEnterColor : m_fontLeaveColor, 0);
}

void TVrDemoButton::enterEvent(QEnterEvent*)
{
    setHovered(true);
}

void TVrDemoButton::leaveEvent(QEvent*)
{
    setHovered(false);
}

// QWidget hands the second press of a double click here too: it is a press like any other.
void TVrDemoButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginPress(PressSource::Mouse);
}

void TVrDemoButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || m_pressSource != PressSource::Mouse)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    setPressedLook(inside);
    // Qt holds Enter and Leave back until the button is let go, but the button that holds the
    // mouse is the one control that should still hear the pointer come and go.
    setHovered(inside);
}

void TVrDemoButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed && m_pressSource == PressSource::Mouse)
        finishPress();
    else
        QWidget::mouseReleaseEvent(event);
}

void TVrDemoButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        beginPress(PressSource::Key);
}

void TVrDemoButton::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat() && m_pressed && m_pressSource == PressSource::Key)
        finishPress();
}

void TVrDemoButton::focusInEvent(QFocusEvent*)
{
    setFocused(true);
}

void TVrDemoButton::focusOutEvent(QFocusEvent*)
{
    // A Space press cannot end once the keys go elsewhere.
    if (m_pressed && m_pressSource == PressSource::Key)
        cancelPress();
    setFocused(false);
}

void TVrDemoButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        cancelPress();
    QWidget::changeEvent(event);
}

void TVrDemoButton::hideEvent(QHideEvent* event)
{
    cancelPress();
    QWidget::hideEvent(event);
}

void TVrDemoButton::beginPress(PressSource source)
{
    if (m_pressed)
        return;
    m_pressed = true;
    m_pressSource = source;
    setPressedLook(true);
}

void TVrDemoButton::finishPress()
{
    const bool completed = m_pressedLook;
    m_pressed = false;
    if (completed) {
        m_pressedLook = false;
        // On screen before the command runs: a command may open a modal box or fail.
        repaint();
        emit clicked();
    }
}

void TVrDemoButton::cancelPress()
{
    m_pressed = false;
    setPressedLook(false);
}

void TVrDemoButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void TVrDemoButton::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    update();
}

void TVrDemoButton::setPressedLook(bool on)
{
    if (on == m_pressedLook)
        return;
    m_pressedLook = on;
    update();
}
