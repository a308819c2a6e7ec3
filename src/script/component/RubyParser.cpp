#include "script/component/RubyParser.h"

#include "editor/code/MultiLineEditor.h"
#include "script/component/InstRubyEdit.h"

void CRubyParser::Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans)
{
    ParseText(editor.GetText(), lineSpans);
}

void CRubyParser::ParseText(const std::string& text, std::vector<LineRecord>& lineSpans)
{
    if (text.empty())
        return;
    m_lines.clear();
    bool ran = m_owner.RunThreadEvent(new CRubyThreadEventCustom(
        "Parse", [this, text] { m_owner.ParseCode(text, m_lines); }, &m_owner, true));
    if (!ran)
        return;
    for (const CSpanList& line : m_lines)
    {
        LineRecord& record = lineSpans.emplace_back();
        for (const CSpan& span : line.GetSpans())
            record.push_back({span.start, span.end, span.style});
    }
    m_lines.clear();
}
