#include "editor/code/CodeParser.h"

#include "dsp/InstStreamBase.h"
#include "editor/code/AsmFormatter.h"
#include "editor/code/DspFormatter.h"
#include "editor/code/MultiLineEditor.h"

namespace
{

constexpr size_t kReservedSpans = 4096;
constexpr int kLanguageAssembly = 0;
constexpr int kLanguageDsp = 1;

} // namespace

void CCodeParser::Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans)
{
    const std::string text = editor.GetText();
    CodeSpanList spans;
    spans.reserve(kReservedSpans);

    int32_t errorOffset = -1;
    if (m_language == kLanguageAssembly)
        errorOffset = CAsmFormatter::Check(text, spans);
    else if (m_language == kLanguageDsp)
        errorOffset = CDspFormatter::Check(text, spans);

    if (errorOffset < 0)
    {
        editor.SetErrorLine(-1);
        if (m_owner != nullptr)
            m_owner->ClearError();
    }
    else
    {
        const int32_t line = editor.GetLineOfOffset(errorOffset);
        if (line >= 0 && line < editor.GetLineCount())
        {
            editor.SetErrorLine(line);
            if (m_owner != nullptr)
                m_owner->SetError();
        }
    }

    if (!spans.empty())
        for (const TextLine& line : SplitTextLines(text))
            lineSpans.push_back(BuildLineRecord(spans, line.first, line.last));
    FreeSpanList(spans);
}
