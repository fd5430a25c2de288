#include "spanorder.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough that a wait that lasts for good is told from one that ends, on a busy machine.
constexpr auto forGood = 20s;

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
    SpanOrder order(4);
    std::optional<SpanOrder::Task> first;
    first.emplace(&order, 0);
    const SpanOrder::Task last(&order, 3);
    auto waiting = std::async(std::launch::async, [&] { order.waitForEarlier(2); });
    QCOMPARE(waiting.wait_for(100ms), std::future_status::timeout);
    first.reset();
    QCOMPARE(waiting.wait_for(forGood), std::future_status::ready);
    // Span 1 never started and span 3 is after it.
    order.waitForEarlier(2);
}

// Tasks taken by two threads, fewer than the spans, last first as well as first first, as a
// pool may take them: each waits for those before it as a scan far past its span's end does,
// and some end in a throw. Every one of them ends; a wait for a task that has not started yet
// would hold both threads for good.
void tst_SpanOrder::tasksStartingInAnyOrderAllEnd()
{
    constexpr std::size_t spans = 16;
    constexpr std::size_t threads = 2;
    for (const bool reversed : {true, false}) {
        SpanOrder order(spans);
        std::atomic<std::size_t> taken {0};
        std::vector<std::string> outcomes(spans);
        const auto work = [&] {
            for (std::size_t next; (next = taken++) < spans;) {
                const std::size_t span = reversed ? spans - 1 - next : next;
                try {
                    const SpanOrder::Task task(&order, span);
                    order.waitForEarlier(span);
                    if (span % 5 == 2)
                        throw std::runtime_error("the scan failed");
                    order.waitForEarlier(span);
                    outcomes[span] = "ended";
                } catch (const std::runtime_error&) {
                    outcomes[span] = "thrown";
                }
            }
        };
        std::vector<std::future<void>> pool;
        for (std::size_t i = 0; i < threads; ++i)
            pool.push_back(std::async(std::launch::async, work));
        for (std::future<void>& thread : pool)
            QCOMPARE(thread.wait_for(forGood), std::future_status::ready);
        for (std::size_t span = 0; span < spans; ++span)
            QCOMPARE(outcomes[span], std::string(span % 5 == 2 ? "thrown" : "ended"));
    }
}

QTEST_GUILESS_MAIN(tst_SpanOrder)
#include "tst_spanorder.moc"
