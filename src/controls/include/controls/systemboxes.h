#pragma once

#include <QPointer>
#include <QWidget>

class QScreen;

#include "controls/modalboxes.h"

// The real modal boxes: Qt's own file dialog and message boxes, modal to the application,
// placed as the program places them.
class SystemBoxes : public ModalBoxes {
public:
    void setTitle(const QString& title) { m_title = title; }
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    std::optional<QString> runFileDialog(const FileDialog& dialog) override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;

private:
    // The screen that shows the main window, where the boxes go.
    QScreen* screen() const;

    QString m_title;
    QPointer<QWidget> m_mainWindow;
};
