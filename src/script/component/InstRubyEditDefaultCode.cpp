// The default code that new script components start with.

#include "script/component/InstRubyEdit.h"

#include <string>

void CInstRubyEdit::PutDefaultCode()
{
    const std::string code = GetDefaultScriptCode();
    SetCode(code);
    if (code.find("def ") != std::string::npos)
        RunInitCode(true);
}
