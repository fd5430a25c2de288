#pragma once

#include "core/textbuffer.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

// Which spans' tasks of a search on many cores are running and which have ended. A task whose
// scan reads far past its span's end (a match that runs on, as .* does in a text without line
// breaks) waits for the tasks before it that are running to end, and gives up when what they
// found makes its own scan useless: else every span's task would scan to where that match
// ends. It never waits for a task that has not started, in whatever order the tasks start:
// the earliest running task waits for none, so no wait lasts for good, and a task that starts
// later only costs the waiter its giving up early, since what a task finds does not hang on it.
class SpanOrder {
public:
    using Offset = TextBuffer::Offset;

    explicit SpanOrder(std::size_t spans) : m_state(spans, State::Waiting) {}

    // A span's task from its start to its end, however it ends, a throw too.
    class Task {
    public:
        Task(SpanOrder* order, std::size_t span);
        ~Task();
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;

    private:
        SpanOrder* m_order;
        std::size_t m_span;
    };

    // Returns once no task of a span before `span` is running.
    void waitForEarlier(std::size_t span);

    // Whether a scan that has got to `reached` reads far enough past `limit`, its span's end,
    // to wait for the tasks before it.
    static bool farPast(Offset reached, Offset limit, Offset spanSize) noexcept
    {
        return reached > limit && reached - limit > spanSize;
    }

private:
    enum class State : unsigned char { Waiting, Running, Ended };
    void set(std::size_t span, State state);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<State> m_state;
};
