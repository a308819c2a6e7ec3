#pragma once
// The code editor's checker for a script component: the script's own parse method colours the
// code through a LineFormat, whose lines become the editor's line records.

#include "editor/code/MultiLineEditorOwner.h"
#include "editor/code/highlight/SpanList.h"

#include <string>
#include <vector>

class CInstRubyEdit;

class CRubyParser : public CMultiLineEditorParser
{
public:
    explicit CRubyParser(CInstRubyEdit& owner) : m_owner(owner) {}

    void Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans) override;
    // The same for a text: appends one record per line the script formatted. Nothing for an
    // empty text or when the script did not run.
    void ParseText(const std::string& text, std::vector<LineRecord>& lineSpans);

private:
    CInstRubyEdit& m_owner;
};
