#include "shell/application.h"

#include <cstdio>
#include <cstdlib>

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>

#include "commandline.h"
#include "shell/failurereport.h"
#include "quitsignals.h"
#include "showcommand.h"
#include "startupfailure.h"
#include "unfinishedsaves.h"

namespace {

bool loadOwnCatalogue(QTranslator& translator)
{
    return translator.load(QLocale(), QStringLiteral("quillstone"), QStringLiteral("_"), QStringLiteral(":/i18n"));
}

// The answer to a command line that ends the program, in the user's language: read again with
// the program's catalogue installed, which takes an application object, one without a display.
[[noreturn]] void answerOnTerminal(int argc, char** argv)
{
    CommandLine answered;
    {
        int one = 1;
        QCoreApplication terminal(one, argv);
        QTranslator words;
        if (loadOwnCatalogue(words))
            terminal.installTranslator(&words);
        answered = parseCommandLine(argc, argv, QUILLSTONE_VERSION);
    }
    std::fputs(answered.output.c_str(), stdout);
    std::fputs(answered.errors.c_str(), stderr);
    std::exit(answered.exitCode.value_or(0));
}

}

Application::Application(int& argc, char** argv) : Application(argc, argv, takeCommandLine(argc, argv)) {}

Application::Application(int& argc, char** argv, StartRequest start)
    : QApplication(argc, argv), m_startFile(std::move(start.file)), m_encoding(std::move(start.encoding)), m_showCommand(start.showCommand)
{
    setApplicationName(QStringLiteral("quillstone"));
    setApplicationVersion(QStringLiteral(QUILLSTONE_VERSION));
    setDesktopFileName(QStringLiteral(QUILLSTONE_APP_ID));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.png")));
    // Qt's own words (its dialogs, the text pane's menu) in the user's language, where Qt's
    // catalogue for it is installed; beside them the program's own words (the find dialogs,
    // the notes, the menu's own entries) from the catalogues built into it. The form's texts
    // and the boxes' messages stay as they are in every language.
    if (m_qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslator);
    if (loadOwnCatalogue(m_translator))
        installTranslator(&m_translator);
    // Log-off and shutdown may go ahead without a question: the program keeps nothing to save.
    connect(this, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) {});
    // A session manager would start the program again with Qt's -session option, which the
    // command line refuses; there is nothing to restore, so it is asked not to.
    connect(this, &QGuiApplication::saveStateRequest, this,
            [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    watchQuitSignals(this);
}

// What the command line asks of the start, with the file to open as absolute bytes; or the
// answer on the terminal and the end.
Application::StartRequest Application::takeCommandLine(int& argc, char** argv)
{
    const CommandLine commandLine = parseCommandLine(argc, argv, QUILLSTONE_VERSION);
    if (commandLine.exitCode)
        answerOnTerminal(argc, argv);
    // Every argument is the program's own (Qt's options are refused above, or were a FILE
    // after "--"), so Qt is given none of them.
    argc = 1;
    StartRequest request;
    request.showCommand = commandLine.showCommand;
    if (commandLine.encoding)
        request.encoding = TextCodec::find(*commandLine.encoding);
    if (commandLine.file)
        request.file = absoluteFileSystemPath(*commandLine.file);
    return request;
}

// The main window goes before the application object.
Application::~Application() = default;

void Application::setTitle(const QString& title)
{
    m_title = title;
    m_boxes.setTitle(title);
}

void Application::reportStartupFailure(std::exception_ptr failure)
{
    showStartupFailure(std::move(failure));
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
    showInStartState(*m_mainWindow, startStateForShowCommand(m_showCommand));
    // Once the loop runs, over the window: a save of an earlier run that a kill cut short; then
    // the file named on the command line, like a command, its failure in the error box.
    // One after the other in one call, so that the open never starts inside the report's box.
    QMetaObject::invokeMethod(this, [this] {
        reportUnfinishedSaves(m_boxes);
        if (m_openAtStart)
            runCommand(m_boxes, m_openAtStart);
    }, Qt::QueuedConnection);
    return exec();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    runCommand(m_boxes, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
