#pragma once
// The data of the script brush classes: each object owns one brush of the drawing layer, freed
// through its virtual destructor. Script host sources only (Ruby's headers).

#include "platform/draw/Brush.h"
#include "script/RubyInternal.h"

#include <memory>

// The brush of an object of a brush class; raises the interpreter's type error otherwise.
platform::Brush* ScriptBrushOf(VALUE self);
VALUE WrapScriptBrush(VALUE klass, std::unique_ptr<platform::Brush> brush);
