#pragma once
// The script classes "RubyEditConnector" (an input or output of a script component, named by
// index and name at once, which compares and calculates as its index and compares equal to its
// name) and "CustomModule" (the module that holds a script component).

#include "script/RubyThreadEvent.h"

#include <cstdint>

class CInstCustom;

// Define the classes. Interpreter thread, once each.
void DefineScriptRubyEditConnectorClass();
void DefineScriptCustomModuleClass();

// Whether the value is a RubyEditConnector, and its index (-1 when that is no Integer).
// Interpreter thread.
bool IsScriptConnector(ScriptValue value);
int64_t GetScriptConnectorIndex(ScriptValue value);

class CInstRubyEdit;

// A CustomModule object for the module that holds the component; nil for none. It stands for that
// module while the component is in it: once the component left it (its module deleted), its methods
// raise as those of an object made with new do. Interpreter thread.
ScriptValue MakeScriptModuleObject(CInstRubyEdit* component);
