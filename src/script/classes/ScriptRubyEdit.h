#pragma once
// The script class "RubyEdit": the object inside which a script component's code runs, with
// the methods through which a script reaches the schematic (outputs, its own inputs, scheduled
// methods, redraws, views, the mouse, its time-out). Its native methods are global functions
// too, acting on the component whose code runs.

#include "script/RubyThreadEvent.h"

#include <cstdint>
#include <string>

class CInstRubyEdit;

// Defines the class, its global functions and its script body. Interpreter thread, once.
void DefineScriptRubyEditClass();

// A new RubyEdit object for the component. Interpreter thread.
ScriptValue MakeRubyEditObject(CInstRubyEdit* component);
// The object forgets its component (which is being deleted). Interpreter thread.
void ForgetRubyEditComponent(ScriptValue object);
// Defines the default saveState and loadState hooks on the object. Interpreter thread.
void DefineDefaultStateHooks(ScriptValue object);

// The components whose script values the collector keeps: a component is registered while it
// exists and is a root while it is attached to a module. Any thread.
void AddLiveScriptComponent(CInstRubyEdit* component);
// No longer a root; the object, when script code holds it, still keeps its values.
void DetachLiveScriptComponent(CInstRubyEdit* component);
void RemoveLiveScriptComponent(CInstRubyEdit* component);
// True while the component exists.
bool IsLiveScriptComponent(const CInstRubyEdit* component);
// From now on scripts find no component in the component's object (it leaves its schematic).
// Any thread.
void CloseScriptAccess(CInstRubyEdit* component);
// True while the component exists and scripts may reach it.
bool IsScriptReachableComponent(const CInstRubyEdit* component);

// The virtual key that isKeyPressed names with a text: a decimal number, a key name (Ctrl,
// Shift, Alt, Space, Return or Enter, the arrows), else the key that types its first character
// with Shift; 0 or less for no key.
int32_t KeyCodeOfScriptText(const std::string& text);
