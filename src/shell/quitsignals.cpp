#include "quitsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace {

// The write end of the self-pipe: a signal handler may only write a byte.
int quitPipeWriteEnd = -1;

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(quitPipeWriteEnd, &byte, 1);
}

}

void watchQuitSignals(QObject* owner)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    quitPipeWriteEnd = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [readEnd = ends[0]] {
        char byte;
        while (read(readEnd, &byte, 1) == 1) {
        }
        // Not quit(): that first asks every window to close, and a box that is still at work
        // (the progress box) refuses, which would drop the request. exit() ends every loop that
        // runs, the nested ones of the boxes too; the commands under them return, then the
        // program ends.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
