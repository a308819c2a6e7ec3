// The DSP highlighter's instance of the DSP grammar: the one translation unit that compiles it.
#include "dsp/DspGrammer.h"

#include "editor/code/highlight/DspFormatter.h"
#include "editor/code/highlight/SpanRecorder.h"

#include <cstring>

namespace
{

CDspBase<CDspFormatter>& DspHighlighter()
{
    static CDspFormatter& formatter = *new CDspFormatter;
    static CDspBase<CDspFormatter>& grammar = *new CDspBase<CDspFormatter>(formatter);
    return grammar;
}

} // namespace

void CDspFormatter::OnDspMark(DspMark mark, const char* first, const char* last)
{
    RecordDspSpan(first, last, static_cast<int32_t>(mark));
}

int32_t HighlightDspCode(const char* text, CSpanList& list)
{
    if (text == nullptr)
        text = "";
    const CSpanRecording recording(GetDspSpanRecorder(), &list, text);
    CDspBase<CDspFormatter>& grammar = DspHighlighter();
    const char* end = text + std::strlen(text);
    const char* stop = text;
    // The grammar empties its name tables and leaves the compatibility mode before it parses.
    if (grammar.Parse(text, end, &stop))
        return -1;
    // The parse goes back to where the element that failed began; the error lies at its
    // first token.
    return static_cast<int32_t>(grammar.SkipBlanksAndComments(stop, end) - text);
}
