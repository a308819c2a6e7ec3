#include "script/ScriptTexts.h"

// The interpreter is not embedded in this build: no global variable is set and no value is an
// array. The interpreter's own conversions take the place of these when it is.

ScriptValue GetScriptGlobalVariable(const std::string&)
{
    return kScriptNil;
}

void AppendScriptTexts(std::vector<std::string>&, ScriptValue) {}
