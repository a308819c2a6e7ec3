#include "editor/code/highlight/SpanList.h"

#include <algorithm>

CSpan CSpanList::GetSpanAt(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_spans.size())
        return {};
    return m_spans[size_t(index)];
}

void CSpanList::CompleteSpanList(int32_t length)
{
    std::sort(m_spans.begin(), m_spans.end(),
              [](const CSpan& a, const CSpan& b) { return a.start < b.start; });
    std::vector<CSpan> completed;
    completed.reserve(m_spans.size() * 2 + 1);
    int32_t position = 0;
    for (const CSpan& span : m_spans)
    {
        if (span.start > position)
            completed.push_back({position, span.start - 1, -1});
        completed.push_back(span);
        position = span.end + 1;
    }
    m_spans = std::move(completed);
    if (m_spans.empty())
    {
        if (length > 0)
            m_spans.push_back({0, length - 1, -1});
    }
    else if (m_spans.back().end < length - 1)
        m_spans.push_back({m_spans.back().end + 1, length - 1, -1});
}

CSpanList CopySpanList(const CSpanList& source)
{
    return source;
}

void FreeSpanList(CSpanList& list)
{
    std::vector<CSpan>().swap(list.m_spans);
}

CSpanList CutSpanRange(const CSpanList& source, int32_t first, int32_t last)
{
    CSpanList line;
    const int32_t count = last - first + 1;
    if (count <= 0)
        return line;
    std::vector<int32_t> styles(size_t(count), -1);
    for (const CSpan& span : source.GetSpans())
    {
        const int32_t low = std::max(span.start, first);
        const int32_t high = std::min(span.end, last);
        if (low <= high)
            std::fill(styles.begin() + (low - first), styles.begin() + (high - first + 1),
                      span.style);
    }
    int32_t runStart = 0;
    for (int32_t at = 1; at <= count; ++at)
        if (at == count || styles[size_t(at)] != styles[size_t(runStart)])
        {
            line.AddSpan({runStart, at - 1, styles[size_t(runStart)]});
            runStart = at;
        }
    return line;
}
