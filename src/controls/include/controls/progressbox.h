#pragma once

#include <QDialog>

#include "core/textbuffer.h"

class QProgressBar;

// The box that shows while a long read or search runs: the application title, "Loading ..."
// (or the job's own text), a bar of the bytes done and a Cancel button. Cancel, Escape and the close box all ask to cancel, and the
// box stays up, still modal, until its owner takes it down: the windows stay blocked until the
// read has really stopped, so nothing can start in between.
// Not QProgressDialog: it hides itself on Cancel and in closeEvent, and a modal one calls
// processEvents() from setValue(), which would handle events, Cancel among them, inside the ticker.
class ProgressBox : public QDialog {
    Q_OBJECT

public:
    ProgressBox(const QString& title, QWidget* parent, const QString& text = QStringLiteral("Loading ..."));

    // `total` 0 is a read that has not said its size yet.
    void showProgress(TextBuffer::Offset done, TextBuffer::Offset total);

    // Escape and the close box come here as well as the Cancel button.
    void reject() override;

signals:
    void cancelRequested();

private:
    QProgressBar* m_bar;
};
