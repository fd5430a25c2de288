#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// How a job over a text is spread over the machine: the text is cut into spans of about
// `spanSize` bytes, one task each, and at most `threads` tasks run at once. A span of a few MB
// is long enough that starting it costs nothing and short enough that a task looking at its
// cancel flag between spans hears of a cancel soon; a job with fewer spans than cores uses
// fewer cores.
struct Parallelism {
    // 0: as many as the cores this process may run on.
    unsigned threads = 0;
    std::uint64_t spanSize = std::uint64_t(4) << 20;

    // One thread: what every parallel job is held to in the tests.
    static Parallelism single() { return {1, std::uint64_t(4) << 20}; }
    // How many threads a job of `tasks` tasks runs on: never more than there are tasks.
    unsigned threadsFor(std::size_t tasks) const noexcept;
    // The same for a load of `size` bytes, whose spans are each read into a block of fresh
    // memory: a few spans a thread, of spanSize to 64 MB. Each block takes calls to the kernel
    // that make every thread of the process wait (its mapping, its huge page advice, its trim)
    // and a line-feed index of its own: a gigabyte in 4 MB spans on 8 threads took 19,800 page
    // faults and up to three times the system time it took in 32 MB spans (13,800 faults).
    Parallelism forLoadOf(std::uint64_t size) const noexcept;
};

// The cores this process may run on (its affinity mask), at least 1.
unsigned usableCores() noexcept;

// Runs task(index) for every index in [0, count), roughly in their order, on up to
// parallelism.threadsFor(count) threads, the calling one among them, and returns once every
// task has ended. When a task throws, the tasks not yet started are left out and the first
// exception is thrown here once the others have ended. The tasks look at their own cancel
// flag: this only runs them.
void runTasks(std::size_t count, const Parallelism& parallelism, const std::function<void(std::size_t index)>& task);
