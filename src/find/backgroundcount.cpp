/*
 * Counts a search's matches in a text snapshot on a low-priority thread, one Job per start. start
 * cancels earlier jobs but keeps them in m_jobs until their thread's finished signal arrives, so
 * each Job outlives the thread that writes it. The destructor cancels every job and then waits for
 * all of them. finished removes the job and, unless it was cancelled, emits counted with the total
 * and the shown match's index, or failed with a message.
 */
#include "backgroundcount.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include <QThread>

#include "core/searcherror.h"
#include "core/textsearch.h"
#include "searcherrortext.h"

struct BackgroundCount::Job {
    std::shared_ptr<const TextSearch> search;
    TextBuffer::Snapshot text;
    std::optional<Offset> shown;
    std::atomic<bool> cancelled {false};
    // Empty after any failure or cancel; an EAbort also leaves failure empty, so finished emits
    // neither signal.
    std::optional<Offset> total;
    Offset before = 0;
    QString failure;
    std::unique_ptr<QThread> thread;

    void run()
    {
        try {
            const TextSearch::Tally tally = search->tally(text, shown.value_or(0), &cancelled);
            total = tally.total;
            // A match shown that no scan from the start finds (one begun inside such a match)
            // still stands among them: never after the last.
            before = std::min(tally.before, tally.total > 0 ? tally.total - 1 : 0);
        } catch (const EAbort&) {
            total.reset();
        } catch (const SearchError& failed) {
            total.reset();
            failure = searchErrorText(failed);
        } catch (const Exception& failed) {
            total.reset();
            failure = QString::fromStdString(failed.what());
        } catch (const std::bad_alloc&) {
            total.reset();
            failure = QStringLiteral("Out of memory");
        }
    }
};

BackgroundCount::BackgroundCount(QObject* parent) : QObject(parent) {}

BackgroundCount::~BackgroundCount()
{
    for (const std::unique_ptr<Job>& job : m_jobs)
        job->cancelled = true;
    for (const std::unique_ptr<Job>& job : m_jobs)
        job->thread->wait();
}

void BackgroundCount::start(std::shared_ptr<const TextSearch> search, TextBuffer::Snapshot text,
                            std::optional<Offset> shown)
{
    cancel();
    auto job = std::make_unique<Job>();
    job->search = std::move(search);
    job->text = std::move(text);
    job->shown = shown;
    Job* running = job.get();
    // The lambda holds a raw pointer, which stays valid until finished removes the job from
    // m_jobs.
    job->thread.reset(QThread::create([running] { running->run(); }));
    connect(job->thread.get(), &QThread::finished, this, [this, running] { finished(running); });
    m_jobs.push_back(std::move(job));
    running->thread->start(QThread::LowPriority);
}

void BackgroundCount::cancel()
{
    for (const std::unique_ptr<Job>& job : m_jobs)
        job->cancelled = true;
}

bool BackgroundCount::running() const
{
    // Only the newest job counts; if it is cancelled, no count is under way.
    return !m_jobs.empty() && !m_jobs.back()->cancelled;
}

void BackgroundCount::finished(Job* job)
{
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [job](const auto& j) { return j.get() == job; });
    if (found == m_jobs.end())
        return;
    const std::unique_ptr<Job> done = std::move(*found);
    m_jobs.erase(found);
    // A cancelled job is dropped without a signal, even if its count completed.
    if (done->cancelled)
        return;
    if (done->total)
        emit counted(*done->total, done->before);
    else if (!done->failure.isEmpty())
        emit failed(done->failure);
}
