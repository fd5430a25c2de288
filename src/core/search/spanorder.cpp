/*
 * Task marks its span Running while it lives and Ended once it is destroyed, doing nothing with a
 * null order. set notifies every waiter, and waitForEarlier blocks until no earlier span is
 * Running; spans still Waiting do not hold it.
 */
#include "spanorder.h"

#include <algorithm>

SpanOrder::Task::Task(SpanOrder* order, std::size_t span) : m_order(order), m_span(span)
{
    if (m_order)
        m_order->set(m_span, State::Running);
}

SpanOrder::Task::~Task()
{
    if (m_order)
        m_order->set(m_span, State::Ended);
}

void SpanOrder::set(std::size_t span, State state)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_state[span] = state;
    }
    m_changed.notify_all();
}

void SpanOrder::waitForEarlier(std::size_t span)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] {
        return std::none_of(m_state.begin(), m_state.begin() + std::ptrdiff_t(span),
                            [](State state) { return state == State::Running; });
    });
}
