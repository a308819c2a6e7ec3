/*
 * Runs one highlighter over a copy of the editor's text and uses both its results. The error
 * offset sets or clears the editor's error line and the owner's flag; the spans become records
 * appended to the caller's list, which CMultiLineEditor::Reparse empties beforehand. Without spans
 * no records are added, and the editor draws its lines through TextView::DrawLine.
 */
#include "editor/code/CodeParser.h"

#include "dsp/InstStreamBase.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/code/highlight/AsmFormatter.h"
#include "editor/code/highlight/DspFormatter.h"
#include "editor/code/highlight/SpanList.h"

#include <utility>

namespace
{

constexpr size_t kReservedSpans = 4096;
constexpr int kLanguageAssembly = 0;
constexpr int kLanguageDsp = 1;

} // namespace

void CCodeParser::Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans)
{
    const std::string text = editor.GetText();
    CSpanList spans;
    spans.Reserve(kReservedSpans);

    // Stays -1 for any other language, so an earlier error is cleared then too.
    int32_t errorOffset = -1;
    if (m_language == kLanguageAssembly)
        errorOffset = HighlightAsmCode(text.c_str(), spans);
    else if (m_language == kLanguageDsp)
        errorOffset = HighlightDspCode(text.c_str(), spans);

    if (errorOffset < 0)
    {
        editor.SetErrorLine(-1);
        if (m_owner != nullptr)
            m_owner->ClearError();
    }
    else
    {
        const int32_t line = editor.GetLineOfOffset(errorOffset);
        // An offset that maps to no line changes neither mark nor flag.
        if (line >= 0 && line < editor.GetLineCount())
        {
            editor.SetErrorLine(line);
            if (m_owner != nullptr)
                m_owner->SetError();
        }
    }

    // The styles of the whole text at once: each line then takes its runs from them, in time
    // linear in the text and the spans, not lines times spans.
    if (!spans.IsEmpty())
    {
        const std::vector<int32_t> styles = SpanStyles(spans, int32_t(text.size()));
        for (const TextLine& line : SplitTextLines(text))
        {
            const CSpanList lineList = StyleRuns(styles, line.first, line.last);
            LineRecord record;
            for (const CSpan& span : lineList.GetSpans())
                record.push_back({span.start, span.end, span.style});
            // An empty line gets a record too: DrawLine finds records by line number.
            lineSpans.push_back(std::move(record));
        }
    }
    FreeSpanList(spans);
}
