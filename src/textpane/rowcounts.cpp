#include "rowcounts.h"

#include <vector>

// The map holds only the lines that wrap, which are few in an effects file; walking it is
// cheaper than keeping a tree of prefix sums up to date through every edit.

RowCounts::Line RowCounts::rows(Line line) const
{
    const auto found = m_wrapped.find(line);
    return found == m_wrapped.end() ? 1 : found->second;
}

void RowCounts::set(Line line, Line rows)
{
    const auto found = m_wrapped.find(line);
    if (found != m_wrapped.end()) {
        m_extra -= found->second - 1;
        m_wrapped.erase(found);
    }
    if (rows > 1) {
        m_wrapped.emplace(line, rows);
        m_extra += rows - 1;
    }
}

RowCounts::Line RowCounts::rowsBefore(Line line) const
{
    Line rows = line;
    for (auto it = m_wrapped.begin(); it != m_wrapped.end() && it->first < line; ++it)
        rows += it->second - 1;
    return rows;
}

std::pair<RowCounts::Line, RowCounts::Line> RowCounts::lineAtRow(Line row, Line lineCount) const
{
    // `start` is the first row of `line`; lines between the wrapped ones take a row each.
    Line line = 0;
    Line start = 0;
    for (const auto& [wrappedLine, rows] : m_wrapped) {
        if (wrappedLine >= lineCount)
            break;
        const Line wrappedStart = start + (wrappedLine - line);
        if (row < wrappedStart)
            break;
        if (row < wrappedStart + rows)
            return {wrappedLine, row - wrappedStart};
        line = wrappedLine + 1;
        start = wrappedStart + rows;
    }
    const Line target = line + (row - start);
    if (target < lineCount)
        return {target, 0};
    const Line last = lineCount == 0 ? 0 : lineCount - 1;
    return {last, rows(last) - 1};
}

void RowCounts::linesReplaced(Line first, Line removed, Line inserted)
{
    std::vector<std::pair<Line, Line>> moved;
    for (auto it = m_wrapped.lower_bound(first); it != m_wrapped.end();) {
        if (it->first > first + removed)
            moved.emplace_back(it->first - removed + inserted, it->second);
        else
            m_extra -= it->second - 1;
        it = m_wrapped.erase(it);
    }
    for (const auto& entry : moved)
        m_wrapped.insert(m_wrapped.end(), entry);
}
