#pragma once
// Highlight spans: runs of characters with a style number, offsets counted in bytes, both ends
// inclusive; style -1 keeps the editor's own colours. A text list holds the spans a
// highlighter recorded over a whole text, in the order its actions fired (they may overlap);
// a line list covers one line, offsets from the line's start.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct CSpan
{
    int32_t start = -1;
    int32_t end = -1;
    int32_t style = -1;
    bool operator==(const CSpan&) const = default;
};

class CSpanList
{
public:
    CSpanList() = default;
    explicit CSpanList(std::vector<CSpan> spans) : m_spans(std::move(spans)) {}

    // Appends the span.
    void AddSpan(const CSpan& span) { m_spans.push_back(span); }
    // A copy of the span at the index; (-1, -1, -1) outside the list.
    CSpan GetSpanAt(int32_t index) const;
    // Sorts by start and fills every gap, and the tail up to length characters, with spans of
    // style -1. Overlapping spans stay as they are.
    void CompleteSpanList(int32_t length);

    size_t GetCount() const { return m_spans.size(); }
    bool IsEmpty() const { return m_spans.empty(); }
    const std::vector<CSpan>& GetSpans() const { return m_spans; }
    void Reserve(size_t count) { m_spans.reserve(count); }
    // The last span, which the recorders extend in place; the list must not be empty.
    CSpan& Back() { return m_spans.back(); }
    bool operator==(const CSpanList&) const = default;

private:
    friend void FreeSpanList(CSpanList& list);
    std::vector<CSpan> m_spans;
};

CSpanList CopySpanList(const CSpanList& source);
// Empties the list and gives its storage back.
void FreeSpanList(CSpanList& list);
// The style of each of the first length characters: that of the last span covering it (-1
// where none does). Linear in the length and the number of spans, however they overlap.
std::vector<int32_t> SpanStyles(const CSpanList& source, int32_t length);
// The line list of the characters first..last of the styles: each run of equal style becomes
// one span with offsets from first. Empty when last is below first.
CSpanList StyleRuns(const std::vector<int32_t>& styles, int32_t first, int32_t last);
// The line list of the source's characters first..last: every character takes the style of
// the last span covering it (-1 where none does), each run of equal style becomes one span
// with offsets from first. Empty when last is below first.
CSpanList CutSpanRange(const CSpanList& source, int32_t first, int32_t last);
