#pragma once
// The DSP code highlighter: the DSP grammar with actions that record each element it colours
// as a span of that element's style (the DspMark values), and its parse entry.

#include "dsp/DspAction.h"
#include "editor/code/highlight/SpanList.h"

#include <cstdint>

class CDspFormatter
{
public:
    // The translator's actions: nothing to do here.
    void OnDspAction(DspAction, int, const char*, const char*) {}
    void OnDspMark(DspMark mark, const char* first, const char* last);
    // The compatibility mode frees the wave-table names for declarations.
    bool AreWaveTableNamesReserved(bool compatibility) const { return !compatibility; }
};

// Parses a NUL-terminated text of DSP code and appends its spans to the list (offsets from
// the text's first character). Returns where the parse stopped, in bytes, or -1 when the whole
// text was read. One parse at a time in the process; another caller waits.
int32_t HighlightDspCode(const char* text, CSpanList& list);
