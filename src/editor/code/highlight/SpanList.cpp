/*
 * Resolves the overlapping spans of a whole text into the runs that cover one line. CutSpanRange
 * gets one style per character from SpanStyles, and StyleRuns then joins equal neighbours. List
 * order decides which span wins an overlap, and CompleteSpanList sorts the list in place, so the
 * recorded order is gone after that call.
 */
#include "editor/code/highlight/SpanList.h"

#include <algorithm>
#include <numeric>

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
    // Room for one filler before each span and one after the last.
    completed.reserve(m_spans.size() * 2 + 1);
    // With length 10, the spans 2-3 and 6-7 gain the fillers 0-1, 4-5 and 8-9.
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
    // The temporary takes the storage and frees it; clear() would keep the capacity.
    std::vector<CSpan>().swap(list.m_spans);
}

std::vector<int32_t> SpanStyles(const CSpanList& source, int32_t length)
{
    const size_t count = size_t(std::max(length, 0));
    std::vector<int32_t> styles(count, -1);
    // Later spans win: they paint first, and each character is painted once. next[i] leads to
    // the first character at or after i that no span has painted yet (count when none).
    std::vector<size_t> next(count + 1);
    // The extra entry at count gives the search a place to stop when all before it is painted.
    std::iota(next.begin(), next.end(), size_t(0));
    auto unpainted = [&](size_t at)
    {
        while (next[at] != at)
        {
            // Shortens the chain while walking it, so later searches jump over painted stretches.
            next[at] = next[next[at]];
            at = next[at];
        }
        return at;
    };
    const std::vector<CSpan>& spans = source.GetSpans();
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
    {
        if (span->end < 0 || span->start >= length || span->start > span->end)
            continue;
        const size_t high = size_t(std::min(span->end, length - 1));
        // With 0-5 of style 1 recorded before 2-3 of style 2, characters 2 and 3 are painted
        // first; the wider span then paints 0 and 1 and jumps from 2 to 4.
        for (size_t at = unpainted(size_t(std::max(span->start, 0))); at <= high;
             at = unpainted(at))
        {
            styles[at] = span->style;
            next[at] = at + 1;
        }
    }
    return styles;
}

CSpanList StyleRuns(const std::vector<int32_t>& styles, int32_t first, int32_t last)
{
    CSpanList line;
    const int32_t count = last - first + 1;
    if (count <= 0 || first < 0 || size_t(last) >= styles.size())
        return line;
    auto style = [&](int32_t at) { return styles[size_t(first + at)]; };
    int32_t runStart = 0;
    // The extra step at count closes the last run, and testing it first avoids reading past the
    // range. Styles 5, 5, -1 give (0, 1, 5) and (2, 2, -1).
    for (int32_t at = 1; at <= count; ++at)
        if (at == count || style(at) != style(runStart))
        {
            line.AddSpan({runStart, at - 1, style(runStart)});
            runStart = at;
        }
    return line;
}

CSpanList CutSpanRange(const CSpanList& source, int32_t first, int32_t last)
{
    if (last < first || first < 0)
        return {};
    return StyleRuns(SpanStyles(source, last + 1), first, last);
}
