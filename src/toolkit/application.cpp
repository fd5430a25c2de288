#include "application.h"

#include <QIcon>

#include "quitsignals.h"
#include "showcommand.h"
#include "unfinishedsaves.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quillstone"));
    setDesktopFileName(QStringLiteral("quillstone"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.png")));
    // Log-off and shutdown may go ahead without a question: the program keeps nothing to save.
    connect(this, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) {});
    watchQuitSignals(this);
}

// The main window goes before the application object.
Application::~Application() = default;

void Application::setTitle(const QString& title)
{
    m_title = title;
    m_boxes.setTitle(title);
}

void Application::adoptMainWindow(std::unique_ptr<QWidget> window)
{
    m_mainWindow = std::move(window);
    // The taskbar entry shows the application's title, not the window's caption.
    m_mainWindow->setWindowIconText(m_title);
    m_boxes.setMainWindow(m_mainWindow.get());
}

int Application::run()
{
    // Linux launchers pass no show command.
    switch (startStateForShowCommand(std::nullopt)) {
    case StartState::Maximized:
        m_mainWindow->showMaximized();
        break;
    case StartState::Minimized:
        m_mainWindow->showMinimized();
        break;
    case StartState::Normal:
        m_mainWindow->show();
        break;
    }
    // Once the loop runs, over the window: a save of an earlier run that a kill cut short.
    QMetaObject::invokeMethod(this, [this] { reportUnfinishedSaves(m_boxes); }, Qt::QueuedConnection);
    return exec();
}
