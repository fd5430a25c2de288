#pragma once

#include <QFont>

// The pane's zoom for the run: a step on a ladder of sizes around the font the form gave the
// pane, as the zoom of a browser or of other editors goes, so that a step is about as visible
// small as large. Nothing of it is kept past the run.
class PaneZoom {
public:
    // One step in or out; false at the ladder's end.
    bool in();
    bool out();
    // Back to the form's size; false when it was there.
    bool reset();
    // A wheel's turn, in eighths of a degree as Qt gives it: the whole notches (of 120) turned
    // so far, rest kept for the next turn of a wheel that reports finer steps.
    int notches(int angleDelta);

    qreal factor() const;
    // The font at this zoom: the form's font, only its size changed.
    QFont applied(const QFont& font) const;

private:
    int m_step = 0;           // 0: the form's size
    int m_wheelRest = 0;
};
