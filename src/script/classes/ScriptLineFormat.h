#pragma once
// The script class LineFormat: the lines of coloured sections through which a script colours
// its own code in the code editor. The editor's parser owns the lines; a LineFormat object
// only reaches them during the parse call.

#include "editor/code/highlight/SpanList.h"
#include "script/RubyThreadEvent.h"

#include <vector>

// Interpreter thread, once.
void DefineScriptLineFormatClass();
// A LineFormat object over the lines, valid until released. Interpreter thread.
ScriptValue MakeScriptLineFormat(std::vector<CSpanList>& lines);
// Lets the object go of its lines: from then on its methods raise. Interpreter thread.
void ReleaseScriptLineFormat(ScriptValue format);
