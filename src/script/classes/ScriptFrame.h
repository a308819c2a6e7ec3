#pragma once
// The script class "Frame": a block of 32-bit float samples, the form in which audio blocks
// reach scripts. Its sample memory is reachable by address, so code outside the interpreter
// can fill it while the interpreter does not use the frame.

#include "script/RubyThreadEvent.h"

#include <cstdint>

struct CScriptFrameData
{
    int32_t count = 0;
    float* samples = nullptr; // null when there are none
};

// Defines the class. Interpreter thread, once.
void DefineScriptFrameClass();
// The samples of a Frame object; null for any other value. It does not call the interpreter,
// so code on other threads that holds the object alive may ask too.
CScriptFrameData* GetScriptFrame(ScriptValue value);
// Gives the frame count samples of 0.0, keeping the first ones it had. Interpreter thread.
void ResizeScriptFrame(CScriptFrameData& frame, int32_t count);
