#include "core/parallelism.h"

#include "core/hugepages.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

unsigned usableCores() noexcept
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return unsigned(std::max(1, CPU_COUNT(&cores)));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned Parallelism::threadsFor(std::size_t tasks) const noexcept
{
    const unsigned wanted = threads == 0 ? usableCores() : threads;
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(wanted, tasks)));
}

Parallelism Parallelism::forLoadOf(std::uint64_t size) const noexcept
{
    constexpr std::uint64_t spansPerThread = 4;
    constexpr std::uint64_t largestSpan = std::uint64_t(64) << 20;
    // Whole huge pages a span: a block whose bytes end inside a huge page has that page split
    // into small ones when its tail is given back, and each small page then costs the first job
    // that reads it a fault of its own (a gigabyte in 32 spans: 15,000 of them, some 100 ms).
    // A CR LF text keeps its size as it is read, so its blocks then end on a huge page.
    const std::uint64_t even = size / (spansPerThread * threadsFor(std::size_t(-1))) / hugePageSize * hugePageSize;
    return {threads, std::max(spanSize, std::min(largestSpan, even))};
}

// Threads are made for the job and joined at its end: a job takes tens of milliseconds at the
// least, against some tens of microseconds to start its threads, and nothing is left running
// between jobs.
void runTasks(std::size_t count, const Parallelism& parallelism, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    std::atomic<std::size_t> next {0};
    std::atomic<bool> failed {false};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t index; !failed.load(std::memory_order_relaxed) && (index = next.fetch_add(1)) < count;) {
            try {
                task(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        const unsigned threads = parallelism.threadsFor(count);
        helpers.reserve(threads - 1);
        try {
            for (unsigned helper = 1; helper < threads; ++helper)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // The system has no more threads to give: the job runs on those it has.
        }
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}
