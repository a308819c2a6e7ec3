/*
 * Runs a component's parse method as an interpreter event and copies the spans it produced into
 * the editor's line records. The calling thread waits for the event and reads the lines only if it
 * ran.
 */
#include "script/component/RubyParser.h"

#include "editor/code/MultiLineEditor.h"
#include "script/component/InstRubyEdit.h"

#include <memory>

void CRubyParser::Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans)
{
    ParseText(editor.GetText(), lineSpans);
}

void CRubyParser::ParseText(const std::string& text, std::vector<LineRecord>& lineSpans)
{
    if (text.empty())
        return;
    // The event's own lines: a parse whose wait ran out fills them later, while this thread
    // goes on.
    auto lines = std::make_shared<std::vector<CSpanList>>();
    CInstRubyEdit& owner = m_owner;
    bool ran = m_owner.RunThreadEvent(new CRubyThreadEventCustom(
        "Parse", [&owner, text, lines] { owner.ParseCode(text, *lines); }, &m_owner, true));
    if (!ran)
        return;
    // Records are appended, so entries already in the list stay in front of the new ones.
    for (const CSpanList& line : *lines)
    {
        LineRecord& record = lineSpans.emplace_back();
        for (const CSpan& span : line.GetSpans())
            record.push_back({span.start, span.end, span.style});
    }
}
