#include "editor/code/highlight/SpanRecorder.h"

void CSpanRecorder::Record(const char* first, const char* last, int32_t style)
{
    if (m_list == nullptr)
        return;
    const int32_t start = int32_t(first - m_base);
    const int32_t end = int32_t(last - m_base) - 1;
    if (!m_list->IsEmpty())
    {
        CSpan& previous = m_list->Back();
        // An enclosing or overlapping match of the same style takes over the end, even one
        // that ends earlier; a match that merely touches starts a span of its own.
        if (previous.style == style && previous.end >= start)
        {
            previous.end = end;
            return;
        }
    }
    m_list->AddSpan({start, end, style});
}

CSpanRecording::CSpanRecording(CSpanRecorder& recorder, CSpanList* list, const char* base)
    : m_recorder(recorder), m_lock(recorder.m_parseLock)
{
    m_recorder.Begin(list, base);
}

CSpanRecording::~CSpanRecording()
{
    m_recorder.End();
}

CSpanRecorder& GetDspSpanRecorder()
{
    static CSpanRecorder& recorder = *new CSpanRecorder;
    return recorder;
}

CSpanRecorder& GetAsmSpanRecorder()
{
    static CSpanRecorder& recorder = *new CSpanRecorder;
    return recorder;
}

void RecordDspSpan(const char* first, const char* last, int32_t style)
{
    GetDspSpanRecorder().Record(first, last, style);
}

void RecordAsmSpan(const char* first, const char* last, int32_t style)
{
    GetAsmSpanRecorder().Record(first, last, style);
}
