#include "document/backgroundload.h"

#include <chrono>
#include <exception>
#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "core/effectsfile.h"
#include "core/effectstext.h"
#include "core/exception.h"
#include "controls/progressbox.h"
#include "platform/windowmanagerclose.h"

namespace {

using namespace std::chrono_literals;

// How long a read may hold the window up before the progress box shows: under about a tenth of
// a second a pause still reads as instant, and a box shown for less would only flash.
constexpr auto loadMoment = 100ms;

// Some 30 updates a second: smooth to the eye, and no more wake-ups than that.
constexpr auto progressInterval = 33ms;

// The job on its worker thread, with its failure. Whatever way the road is left, the worker is
// told to stop and waited for: its thread may not outlive the state it writes.
class Worker {
public:
    explicit Worker(const BackgroundJob& job)
        : m_thread(QThread::create([this, &job] {
              try {
                  job(cancelled, [this](TextBuffer::Offset done, TextBuffer::Offset total) {
                      m_done.store(done, std::memory_order_relaxed);
                      m_total.store(total, std::memory_order_relaxed);
                  });
              } catch (...) {
                  m_failure = std::current_exception();
              }
              m_over = true;
          }))
    {
        m_thread->start();
    }

    ~Worker()
    {
        cancelled = true;
        m_thread->wait();
    }

    QThread& thread() const { return *m_thread; }
    // The read has come back: the thread's finished() and isFinished() come a little later.
    bool over() const { return m_over; }
    TextBuffer::Offset done() const { return m_done.load(std::memory_order_relaxed); }
    TextBuffer::Offset total() const { return m_total.load(std::memory_order_relaxed); }

    // Once the thread has finished: the job's failure thrown, if it failed.
    void result()
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    std::atomic<bool> cancelled {false};

private:
    std::atomic<bool> m_over {false};
    std::atomic<TextBuffer::Offset> m_done {0};
    std::atomic<TextBuffer::Offset> m_total {0};
    std::exception_ptr m_failure;
    std::unique_ptr<QThread> m_thread;
};

// The shell gives the main window the application title as its icon text, the taskbar entry's
// text; the box takes its caption from there, as the other boxes take theirs from the shell.
QString applicationTitle(const QWidget* window)
{
    return window ? window->window()->windowIconText() : QString();
}

// Runs the box's nested loop until the worker has finished. The windows go on painting and the
// box can be moved, but they take no input, so no command can start meanwhile.
void waitUnderProgressBox(Worker& worker, QWidget* window, const QString& text)
{
    ProgressBox box(applicationTitle(window), window, text);
    QEventLoop loop;
    QObject::connect(&worker.thread(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&box, &ProgressBox::cancelRequested, &box, [&worker] { worker.cancelled = true; });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &box,
                     [&box, &worker] { box.showProgress(worker.done(), worker.total()); });
    ticker.start(progressInterval);
    // Closing the main window ends the program at any time, during a load as a quit request.
    const WindowManagerClose closing(window, [] { QCoreApplication::exit(0); });
    box.showProgress(worker.done(), worker.total());
    box.show();
    if (!worker.over())
        loop.exec();
    // A quit request ends every loop at once, this one too while the read still runs: the read
    // is then cancelled like any other, and the program ends once the worker has stopped.
    if (!worker.over())
        worker.cancelled = true;
}

}

void runInBackground(const BackgroundJob& job, QWidget* window, const QString& text)
{
    Worker worker(job);
    if (!worker.thread().wait(QDeadlineTimer(loadMoment)))
        waitUnderProgressBox(worker, window, text);
    // After a cancel the job stops at its next part.
    worker.thread().wait();
    // A cancel wins over a job that finished in the meantime: the pane stays as it was.
    if (worker.cancelled)
        throw EAbort();
    worker.result();
}

TextBuffer::Loaded readInBackground(const BackgroundRead& read, QWidget* window)
{
    std::optional<TextBuffer::Loaded> loaded;
    runInBackground([&](const std::atomic<bool>& cancelled, const auto& progress) { loaded = read(cancelled, progress); },
                    window, QCoreApplication::translate("BackgroundLoad", "Loading ..."));
    return std::move(*loaded);
}

EffectsText loadEffectsText(const std::string& path, const std::optional<TextCodec>& chosen, QWidget* window)
{
    std::optional<EffectsText> text;
    runInBackground(
        [&](const std::atomic<bool>& cancelled, const auto& progress) {
            text = readEffectsText(path, chosen, &cancelled, progress);
        },
        window, QStringLiteral("Loading ..."));
    return std::move(*text);
}
