#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// The self-drawn command button whose caption font follows the pointer: FontEnter while the
// pointer is over it, FontLeave at all other times. It delivers clicked() on the release of a
// completed press (left button or Space), after its face is back to the raised look.
//
// Tab passes it by and a press leaves the focus where it was; it takes the focus only when
// someone calls setFocus() on it (the window's arrow-key navigation).
//
// A QFont carries no colour, so each caption font's colour is a property of its own beside it
// (FontEnterColor, FontLeaveColor): the form sets the two as plainly as the fonts. A caption
// font given in points is held in pixels at 96 pixels per inch, so 12 pt is always 16 px.
//
// The colours that default to the system's (Color, HighlightColor, ShadowColor) follow the
// palette until they are set; setting an invalid QColor makes them follow it again.
class TVrDemoButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QFont FontEnter READ fontEnter WRITE setFontEnter)
    Q_PROPERTY(QColor FontEnterColor READ fontEnterColor WRITE setFontEnterColor)
    Q_PROPERTY(QFont FontLeave READ fontLeave WRITE setFontLeave)
    Q_PROPERTY(QColor FontLeaveColor READ fontLeaveColor WRITE setFontLeaveColor)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(int OutlineWidth READ outlineWidth WRITE setOutlineWidth)
    Q_PROPERTY(QColor OutlineColor READ outlineColor WRITE setOutlineColor)
    Q_PROPERTY(QColor FocusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(int BevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(QColor HighlightColor READ highlightColor WRITE setHighlightColor)
    Q_PROPERTY(QColor ShadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(bool Flat READ flat WRITE setFlat)
    Q_PROPERTY(CaptionAlignment TextAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(Font3DStyle Font3D READ font3D WRITE setFont3D)

public:
    enum CaptionAlignment { vtaLeft, vtaCenter, vtaRight };
    Q_ENUM(CaptionAlignment)

    // f3dRaised and f3dSunken add a one-pixel highlight and shadow copy of the caption.
    enum Font3DStyle { f3dNone, f3dRaised, f3dSunken };
    Q_ENUM(Font3DStyle)

    explicit TVrDemoButton(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QFont fontEnter() const { return m_fontEnter; }
    void setFontEnter(const QFont& font);
    QColor fontEnterColor() const { return m_fontEnterColor; }
    void setFontEnterColor(const QColor& color);
    QFont fontLeave() const { return m_fontLeave; }
    void setFontLeave(const QFont& font);
    QColor fontLeaveColor() const { return m_fontLeaveColor; }
    void setFontLeaveColor(const QColor& color);
    QColor color() const;
    void setColor(const QColor& color);
    int outlineWidth() const { return m_outlineWidth; }
    void setOutlineWidth(int width);
    QColor outlineColor() const { return m_outlineColor; }
    void setOutlineColor(const QColor& color);
    QColor focusColor() const { return m_focusColor; }
    void setFocusColor(const QColor& color);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    QColor highlightColor() const;
    void setHighlightColor(const QColor& color);
    QColor shadowColor() const;
    void setShadowColor(const QColor& color);
    bool flat() const { return m_flat; }
    void setFlat(bool flat);
    CaptionAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(CaptionAlignment alignment);
    Font3DStyle font3D() const { return m_font3D; }
    void setFont3D(Font3DStyle style);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class PressSource { Mouse, Key };

    void beginPress(PressSource source);
    void finishPress();
    void cancelPress();
    void setHovered(bool hovered);
    void setFocused(bool focused);
    void setPressedLook(bool on);

    void drawFrame(QPainter& painter) const;
    void drawCaption(QPainter& painter) const;

    QString m_caption;
    QFont m_fontEnter;
    QColor m_fontEnterColor;
    QFont m_fontLeave;
    QColor m_fontLeaveColor;
    QColor m_color;
    int m_outlineWidth = 1;
    QColor m_outlineColor;
    QColor m_focusColor;
    int m_bevelWidth = 2;
    QColor m_highlightColor;
    QColor m_shadowColor;
    bool m_flat = false;
    CaptionAlignment m_textAlignment = vtaCenter;
    Font3DStyle m_font3D = f3dNone;

    bool m_hovered = false;
    bool m_pressed = false;
    PressSource m_pressSource = PressSource::Mouse;
    bool m_pressedLook = false;
    bool m_focused = false;
};
