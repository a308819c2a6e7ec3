#pragma once
// The Ruby threads that scripts start belong to the script component whose code started them.
// Every component has a thread group, which the interpreter thread joins while it runs the
// component's events: a thread made then is in the group, and so is every thread such a thread
// makes. A thread finds its component through its group, and a component that leaves its
// schematic stops the threads of its group before its connectors go.

#include "script/RubyThreadEvent.h"

// A new thread group whose threads belong to the script object (a RubyEdit object).
// Interpreter thread.
ScriptValue MakeScriptThreadGroup(ScriptValue owner);
// Moves the calling thread into the group; nil moves it back into the default group. A group
// that refuses it (a script closed or froze it) leaves the thread where it is. Interpreter
// thread.
void JoinScriptThreadGroup(ScriptValue group);
// The script object that owns the calling thread's group; nil when none owns it. A thread that
// is being killed is killed from here. Interpreter thread.
ScriptValue GetScriptThreadOwner();
// Counts the Ruby threads that begin and return from their blocks. Interpreter thread, once.
void WatchScriptThreads();
// False when no Ruby thread but the main one can run script code: every one that began has
// returned from its block or was stopped. Any thread.
bool MayScriptThreadsRun();
// Lets go of the killed threads that have ended; the hook that kills them again goes when none
// is left. Interpreter thread, between events.
void ForgetEndedScriptThreads();
// Kills every thread of the group but the calling one and the main thread (nil: of every group)
// and waits until they have ended, for at most the seconds given. True when none is left.
// Interpreter thread.
bool StopScriptThreads(ScriptValue group, double seconds);
