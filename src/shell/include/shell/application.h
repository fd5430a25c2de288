#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QTranslator>

#include "core/textcodec.h"
#include "controls/systemboxes.h"

// The application shell: the command line, the title, the one main window, the event loop and
// the boxes that report failures. main() makes three calls on it: setTitle, createForm, run.
class Application : public QApplication {
    Q_OBJECT

public:
    // Reads the command line first: --help, --version and a command line it cannot take are
    // answered on the terminal, and the process ends there, before Qt looks for a display.
    Application(int& argc, char** argv);
    ~Application() override;

    void setTitle(const QString& title);

    // Builds the main window, hidden. A failure while it is built shows the "Application Error"
    // box and gives false: the program then ends with exit code 1 without a window. A file
    // named on the command line goes to the form's openFile once the loop runs; the set named by
    // --encoding to its readFilesIn at once.
    template <class Form>
    bool createForm()
    {
        try {
            auto form = std::make_unique<Form>(m_boxes);
            if (m_encoding)
                form->readFilesIn(*m_encoding);
            if (m_startFile)
                m_openAtStart = [window = form.get(), path = *m_startFile] { window->openFile(path); };
            adoptMainWindow(std::move(form));
            return true;
        } catch (...) {
            reportStartupFailure(std::current_exception());
            return false;
        }
    }

    // Shows the main window, maximized or minimized when the command line asks so, and runs the
    // event loop until it is closed; the exit code.
    int run();

    // Delivers an event. A failure while a window handles it (a paste beyond memory, say) ends
    // that event's handling only: it is reported as a command's is, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // What the command line asks of the start: the file to open, the launcher's show command.
    struct StartRequest {
        std::optional<std::string> file;
        std::optional<int> showCommand;
        std::optional<TextCodec> encoding;
    };

    // The answer on the terminal and the end, or what the start is asked.
    static StartRequest takeCommandLine(int& argc, char** argv);
    Application(int& argc, char** argv, StartRequest start);
    void adoptMainWindow(std::unique_ptr<QWidget> window);
    // The owner-less "Application Error" box for a failure before the event loop runs.
    static void reportStartupFailure(std::exception_ptr failure);

    std::optional<std::string> m_startFile;
    std::optional<TextCodec> m_encoding;
    std::optional<int> m_showCommand;
    std::function<void()> m_openAtStart;
    QString m_title;
    QTranslator m_qtTranslator;
    QTranslator m_translator;
    SystemBoxes m_boxes;
    std::unique_ptr<QWidget> m_mainWindow;
};
