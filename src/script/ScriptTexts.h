#pragma once
// Script values read as texts, for code outside the script host. Call on the interpreter
// thread.

#include "script/RubyThreadEvent.h"

#include <string>
#include <vector>

// The value of the interpreter's global variable (name with its "$"); nil when it is not set.
ScriptValue GetScriptGlobalVariable(const std::string& name);
// When the value is an array, appends each element, converted to a text, to the list; any
// other value leaves the list unchanged.
void AppendScriptTexts(std::vector<std::string>& texts, ScriptValue value);
