#include "spanorder.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough that a wait that lasts for good is told from one that ends, on a busy machine.
constexpr auto forGood = 5s;

// A thread the test waits for with a deadline. It is detached, so that a task held for good
// fails the test at the deadline instead of holding the test's end until CTest gives up; what
// such a thread still uses must then be owned by it (a shared_ptr), not by the test's stack.
class Worker {
public:
    explicit Worker(std::function<void()> work) : m_state(std::make_shared<State>())
    {
        std::thread([state = m_state, work = std::move(work)] {
            work();
            {
                const std::lock_guard<std::mutex> lock(state->lock);
                state->over = true;
            }
            state->ended.notify_all();
        }).detach();
    }

    bool endsWithin(std::chrono::milliseconds deadline) const
    {
        std::unique_lock<std::mutex> lock(m_state->lock);
        return m_state->ended.wait_for(lock, deadline, [&] { return m_state->over; });
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable ended;
        bool over = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace

// The waits of a search's span tasks, whatever order the tasks start in.
class tst_SpanOrder : public QObject {
    Q_OBJECT

private slots:
    void aTaskWaitsForTheRunningTasksBeforeIt();
    void tasksStartingInAnyOrderAllEnd();
};

// A task waits while a task before it runs, and no longer; one that has not started, or one
// after it, does not hold it.
void tst_SpanOrder::aTaskWaitsForTheRunningTasksBeforeIt()
{
    const auto order = std::make_shared<SpanOrder>(4);
    std::optional<SpanOrder::Task> first;
    first.emplace(order.get(), 0);
    const SpanOrder::Task last(order.get(), 3);
    const Worker waiting([order] { order->waitForEarlier(2); });
    QVERIFY2(!waiting.endsWithin(100ms), "span 2 did not wait for span 0, which runs");
    first.reset();
    QVERIFY2(waiting.endsWithin(forGood), "span 2 still waits once span 0 has ended");
    // Span 1 never started and span 3 is after it.
    const Worker again([order] { order->waitForEarlier(2); });
    QVERIFY2(again.endsWithin(forGood), "span 2 waits for span 1, which never started, or span 3, after it");
}

// Tasks taken by two threads, fewer than the spans, last first as well as first first, as a
// pool may take them: each waits for those before it as a scan far past its span's end does,
// and some end in a throw. Every one of them ends; a wait for a task that has not started yet
// would hold both threads for good.
void tst_SpanOrder::tasksStartingInAnyOrderAllEnd()
{
    constexpr std::size_t spans = 16;
    constexpr std::size_t threads = 2;
    struct Run {
        SpanOrder order {spans};
        std::atomic<std::size_t> taken {0};
        std::vector<std::string> outcomes = std::vector<std::string>(spans);
    };
    for (const bool reversed : {true, false}) {
        const auto run = std::make_shared<Run>();
        const auto work = [run, reversed] {
            for (std::size_t next; (next = run->taken++) < spans;) {
                const std::size_t span = reversed ? spans - 1 - next : next;
                try {
                    const SpanOrder::Task task(&run->order, span);
                    run->order.waitForEarlier(span);
                    if (span % 5 == 2)
                        throw std::runtime_error("the scan failed");
                    run->order.waitForEarlier(span);
                    run->outcomes[span] = "ended";
                } catch (const std::runtime_error&) {
                    run->outcomes[span] = "thrown";
                }
            }
        };
        std::vector<std::unique_ptr<Worker>> pool;
        for (std::size_t i = 0; i < threads; ++i)
            pool.push_back(std::make_unique<Worker>(work));
        for (const std::unique_ptr<Worker>& thread : pool)
            QVERIFY2(thread->endsWithin(forGood),
                     reversed ? "a task waits for an earlier span's task that has not started"
                              : "a task is held for good");
        for (std::size_t span = 0; span < spans; ++span)
            QCOMPARE(run->outcomes[span], std::string(span % 5 == 2 ? "thrown" : "ended"));
    }
}

QTEST_GUILESS_MAIN(tst_SpanOrder)
#include "tst_spanorder.moc"
