#pragma once

#include <memory>

#include <QApplication>

#include "startupfailure.h"
#include "systemboxes.h"

// The application shell: the title, the one main window, the event loop and the boxes that
// report failures. main() makes three calls on it: setTitle, createForm, run.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    void setTitle(const QString& title);
    QString title() const { return m_title; }

    // Builds the main window, hidden. A failure while it is built shows the "Application Error"
    // box and gives false: the program then ends with exit code 1 without a window.
    template <class Form>
    bool createForm()
    {
        try {
            adoptMainWindow(std::make_unique<Form>(m_boxes));
            return true;
        } catch (...) {
            showStartupFailure(std::current_exception());
            return false;
        }
    }

    // Shows the main window and runs the event loop until it is closed; the exit code.
    int run();

private:
    void adoptMainWindow(std::unique_ptr<QWidget> window);

    QString m_title;
    SystemBoxes m_boxes;
    std::unique_ptr<QWidget> m_mainWindow;
};
