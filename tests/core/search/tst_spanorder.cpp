#include "spanorder.h"

#include <QTest>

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

// Tasks each on a thread of its own, started last first, each waiting for those before it as a
// scan far past its span's end does, and some ending in a throw: every one of them ends.
void tst_SpanOrder::tasksStartingInAnyOrderAllEnd()
{
    constexpr std::size_t spans = 16;
    for (const bool reversed : {true, false}) {
        SpanOrder order(spans);
        std::vector<std::future<void>> tasks(spans);
        for (std::size_t started = 0; started < spans; ++started) {
            const std::size_t span = reversed ? spans - 1 - started : started;
            tasks[span] = std::async(std::launch::async, [&order, span] {
                const SpanOrder::Task task(&order, span);
                order.waitForEarlier(span);
                if (span % 5 == 2)
                    throw std::runtime_error("the scan failed");
                order.waitForEarlier(span);
            });
        }
        for (std::size_t span = 0; span < spans; ++span) {
            QCOMPARE(tasks[span].wait_for(forGood), std::future_status::ready);
            const auto outcome = [&] {
                try {
                    tasks[span].get();
                    return std::string("ended");
                } catch (const std::runtime_error&) {
                    return std::string("thrown");
                }
            };
            QCOMPARE(outcome(), std::string(span % 5 == 2 ? "thrown" : "ended"));
        }
    }
}

QTEST_GUILESS_MAIN(tst_SpanOrder)
#include "tst_spanorder.moc"
