#pragma once
// The classes and functions that scripts find in the interpreter, defined once on the
// interpreter thread when it starts, in a fixed order (later definitions build on earlier
// ones).

#include "script/RubyInterpreter.h"

// Runs every class definition in order. Interpreter thread, once.
void DefineScriptClasses();
// The class name that a kept handle stands for ("RubyEdit", "Midi"...).
const char* GetScriptClassName(ScriptClass which);

// Makes a new object of a class over a copy of a native value (a CMidiMessage for Midi, an
// ARGB value for Color...). A class's definition installs its maker; without one the answer is
// nil. Interpreter thread.
using ScriptObjectMaker = ScriptValue (*)(const void* native);
void SetScriptObjectMaker(ScriptClass which, ScriptObjectMaker maker);
ScriptValue MakeScriptObject(ScriptClass which, const void* native);
