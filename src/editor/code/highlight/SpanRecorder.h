#pragma once
// The span recorders of the highlighters: a grammar's semantic actions hand each match (its
// first character and one past its last, as the parser gives them) with the action's style.
// A match of the same style that starts inside or before the end of the last span extends
// that span to the match's end; any other match appends a span. One recorder per language,
// process-wide; a parse entry points it at its text and list before it parses.

#include "editor/code/highlight/SpanList.h"

#include <cstdint>
#include <mutex>

class CSpanRecorder
{
public:
    // The list to append to and the text's first character; a null list records nothing.
    void Begin(CSpanList* list, const char* base)
    {
        m_list = list;
        m_base = base;
    }
    void End() { m_list = nullptr; }
    void Record(const char* first, const char* last, int32_t style);

private:
    friend class CSpanRecording;
    CSpanList* m_list = nullptr;
    const char* m_base = nullptr;
    // One parse of the language at a time: the grammar and its tables are process-wide.
    std::mutex m_parseLock;
};

// One parse of a language: takes the language's lock and points its recorder at the list and
// the text's first character; leaving the scope, also by an exception, stops the recording
// and lets the lock go.
class CSpanRecording
{
public:
    CSpanRecording(CSpanRecorder& recorder, CSpanList* list, const char* base);
    ~CSpanRecording();
    CSpanRecording(const CSpanRecording&) = delete;
    CSpanRecording& operator=(const CSpanRecording&) = delete;

private:
    CSpanRecorder& m_recorder;
    std::lock_guard<std::mutex> m_lock;
};

CSpanRecorder& GetDspSpanRecorder();
CSpanRecorder& GetAsmSpanRecorder();

void RecordDspSpan(const char* first, const char* last, int32_t style);
void RecordAsmSpan(const char* first, const char* last, int32_t style);
