#pragma once
// The checker of a code component's editors: checks the editor's text in the component's
// language, marks the line of the first syntax error in the editor and the component's error
// flag (or clears both), and turns the checker's spans into one line record per line.

#include "editor/code/MultiLineEditorOwner.h"

class CInstStreamBase;

class CCodeParser : public CMultiLineEditorParser
{
public:
    // The language: 0 assembly, 1 DSP code; any other value checks nothing.
    CCodeParser(CInstStreamBase* owner, int language) : m_owner(owner), m_language(language) {}

    void Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans) override;

private:
    CInstStreamBase* m_owner;
    int m_language;
};
